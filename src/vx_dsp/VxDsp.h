#pragma once

// Small DSP building blocks shared by the slice engine and the effects.
#include "vx_dsp/OnePoleLp.h"
#include "vx_dsp/VxPhasor.h"
#include "vx_dsp/VxSlide.h"
