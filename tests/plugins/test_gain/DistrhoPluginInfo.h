#pragma once
// What DPF needs to know about the test effect at compile time.

#define DISTRHO_PLUGIN_BRAND "Velmora"
#define DISTRHO_PLUGIN_NAME "VelmoraTestGain"
#define DISTRHO_PLUGIN_URI "urn:velmora:tests:gain"
#define DISTRHO_PLUGIN_CLAP_ID "org.velmora.tests.gain"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "utility", "stereo"
