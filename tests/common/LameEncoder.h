/*
 * Encodes mono float PCM to MP3 through LAME's C functions, loaded by name at run time. The Lame
 * object holds the library handle for its lifetime. Each encode call looks up the functions,
 * creates an encoder, applies the settings, encodes in one call, flushes and closes the encoder.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <vector>

// MP3 cannot be written by JUCE; Debian's LAME library (pulled in by libsndfile) encodes one when present.
struct Lame
{
    // nullptr when the library cannot be loaded.
    void* lib = dlopen ("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    ~Lame()
    {
        if (lib != nullptr)
            dlclose (lib);
    }
    template <typename Fn>
    Fn get (const char* name) const { return reinterpret_cast<Fn> (dlsym (lib, name)); }

    // Encodes mono float PCM. kbps > 0 asks for that constant bitrate and no VBR header frame;
    // 0 keeps LAME's defaults.
    bool encode (const float* pcm, int n, int rate, juce::MemoryBlock& out, int kbps = 0) const
    {
        auto init = get<void* (*)()> ("lame_init");
        auto setRate = get<int (*) (void*, int)> ("lame_set_in_samplerate");
        auto setChannels = get<int (*) (void*, int)> ("lame_set_num_channels");
        auto setBitrate = get<int (*) (void*, int)> ("lame_set_brate");
        auto setTag = get<int (*) (void*, int)> ("lame_set_bWriteVbrTag");
        auto initParams = get<int (*) (void*)> ("lame_init_params");
        auto encodeFloat = get<int (*) (void*, const float*, const float*, int, unsigned char*, int)> (
            "lame_encode_buffer_ieee_float");
        auto flush = get<int (*) (void*, unsigned char*, int)> ("lame_encode_flush");
        auto close = get<int (*) (void*)> ("lame_close");
        // The bitrate and tag setters are needed only for a constant bitrate, so they are checked
        // separately below.
        if (! init || ! setRate || ! setChannels || ! initParams || ! encodeFloat || ! flush || ! close)
            return false;
        if (kbps > 0 && (! setBitrate || ! setTag))
            return false;

        void* g = init();
        setRate (g, rate);
        setChannels (g, 1);
        if (kbps > 0)
        {
            setBitrate (g, kbps);
            setTag (g, 0);
        }
        // The encoder is closed on every failing path after init.
        if (initParams (g) < 0)
        {
            close (g);
            return false;
        }
        // For example, n = 48000 gives 60000 + 14400 = 74400 bytes.
        std::vector<unsigned char> buf ((size_t) (n * 5 / 4 + 14400));
        // The same pointer serves as left and right input because one channel was set.
        int bytes = encodeFloat (g, pcm, pcm, n, buf.data(), (int) buf.size());
        if (bytes >= 0)
        {
            // The flush writes the last frames into the space after the encoded bytes.
            const int more = flush (g, buf.data() + bytes, (int) buf.size() - bytes);
            bytes = more >= 0 ? bytes + more : -1;
        }
        close (g);
        // Zero bytes also counts as failure, so out changes only when there is output.
        if (bytes <= 0)
            return false;
        out.replaceAll (buf.data(), (size_t) bytes);
        return true;
    }
};
