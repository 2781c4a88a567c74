#pragma once
// What DPF needs to know about the sidechain test effect at compile time.

#define DISTRHO_PLUGIN_BRAND "Velmora"
#define DISTRHO_PLUGIN_NAME "VelmoraTestSidechain"
#define DISTRHO_PLUGIN_URI "urn:velmora:tests:sidechain"
#define DISTRHO_PLUGIN_CLAP_ID "org.velmora.tests.sidechain"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
// Stereo main input and a mono sidechain; stereo main output and a mono
// side output, each as a port (CLAP) or bus (VST3) of its own.
#define DISTRHO_PLUGIN_NUM_INPUTS 3
#define DISTRHO_PLUGIN_NUM_OUTPUTS 3

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Dynamics|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "compressor", "stereo"
