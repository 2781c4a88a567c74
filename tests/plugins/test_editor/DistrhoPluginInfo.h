#pragma once
// What DPF needs to know about the test editor at compile time: a
// pass-through effect whose only purpose is its OpenGL user interface.

#define DISTRHO_PLUGIN_BRAND "Velmora"
#define DISTRHO_PLUGIN_NAME "VelmoraTestEditor"
#define DISTRHO_PLUGIN_URI "urn:velmora:tests:editor"
#define DISTRHO_PLUGIN_CLAP_ID "org.velmora.tests.editor"

#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_UI_USE_NANOVG 0
#define DISTRHO_UI_USER_RESIZABLE 0
#define DISTRHO_UI_DEFAULT_WIDTH 320
#define DISTRHO_UI_DEFAULT_HEIGHT 240
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "utility", "stereo"
