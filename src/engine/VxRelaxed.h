#pragma once

#include <atomic>

// A value shared between threads without a lock: every access is a relaxed atomic load or store.
// Copyable, so records built from it can be copied field by field.
template <typename T>
class VxRelaxed
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "must stay lock-free for the audio thread");

    constexpr VxRelaxed() noexcept : value (T {}) {}
    constexpr VxRelaxed (T v) noexcept : value (v) {}
    VxRelaxed (const VxRelaxed& other) noexcept : value (other.load()) {}

    VxRelaxed& operator= (const VxRelaxed& other) noexcept
    {
        store (other.load());
        return *this;
    }

    VxRelaxed& operator= (T v) noexcept
    {
        store (v);
        return *this;
    }

    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T v) noexcept { value.store (v, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
