/*
 * Compile-time settings that make DPF build an editorless stereo instrument with no audio inputs.
 */
#pragma once
// What DPF needs to know about the bar-following test instrument.

#define DISTRHO_PLUGIN_BRAND "Velmora"
#define DISTRHO_PLUGIN_NAME "VelmoraTestMetronome"
#define DISTRHO_PLUGIN_URI "urn:velmora:tests:metronome"
#define DISTRHO_PLUGIN_CLAP_ID "org.velmora.tests.metronome"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_IS_SYNTH 1
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
// Without this DPF does not give the plug-in getTimePosition(), from which run() takes its beat.
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Instrument|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "instrument", "stereo"
