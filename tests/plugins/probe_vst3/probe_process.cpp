/*
 * Works on one audio block in two ways: as a line of text for the log and as rendered output. Both
 * read the host's parameter queues through points_of, which turns a queue into a plain vector.
 * render_effect picks the sample type once and hands over to render_with, which steps the gain
 * through the volume points. Nothing is kept between calls, so the caller carries the volume from
 * block to block with volume_after_block.
 */
#include "probe_process.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "probe_log.h"
#include "travesty/events.h"

namespace velmora::probe {
namespace {

struct Point {
    int32_t offset;
    double value;
};

// Copies the points out in the host's order. A point the queue fails to deliver is skipped, so the
// result can be shorter than the reported count, and a null queue gives an empty vector.
std::vector<Point> points_of(v3_param_value_queue** queue) {
    std::vector<Point> points;
    if (queue == nullptr) return points;
    const int32_t count = v3_cpp_obj(queue)->get_point_count(queue);
    for (int32_t i = 0; i < count; ++i) {
        Point point{};
        if (v3_cpp_obj(queue)->get_point(queue, i, &point.offset, &point.value) == V3_OK) points.push_back(point);
    }
    return points;
}

std::vector<Point> volume_points(const v3_process_data& data) {
    v3_param_changes** changes = data.input_params;
    if (changes == nullptr) return {};
    const int32_t count = v3_cpp_obj(changes)->get_param_count(changes);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, i);
        // The first queue for the volume decides; a second one with the same id would not be
        // looked at.
        if (queue != nullptr && v3_cpp_obj(queue)->get_param_id(queue) == kVolumeId) return points_of(queue);
    }
    return {};
}

std::string describe_changes(v3_param_changes** changes) {
    std::string text = "changes=";
    const int32_t count = changes == nullptr ? 0 : v3_cpp_obj(changes)->get_param_count(changes);
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, i);
        if (queue == nullptr) continue;
        const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
        // Two volume points come out as "changes=1:0.5@0,1:0.25@64". The flag, not the loop index,
        // places the commas, because null or empty queues add nothing.
        for (const Point& point : points_of(queue)) {
            if (any) text.push_back(',');
            text += format("%u:%g@%d", id, point.value, point.offset);
            any = true;
        }
    }
    if (!any) text += "none";
    return text;
}

std::string describe_context(const v3_process_context* context) {
    if (context == nullptr) return "context=none";
    // The fields are printed whatever the state flags say about them, so read tempo and project
    // time together with the flags.
    return format("tempo=%g project_time=%" PRId64 " state=0x%x", context->bpm, context->project_time_in_samples,
                  context->state);
}

template <class Sample>
Sample* channel(const v3_audio_bus_buffers& bus, int32_t index, bool double_precision) {
    // Null covers three cases: the bus has no such channel, the block's sample size differs from
    // Sample, or the host gave no buffer array. Callers have to test for it before touching
    // samples.
    if (index >= bus.num_channels) return nullptr;
    if constexpr (sizeof(Sample) == sizeof(double)) {
        return double_precision && bus.channel_buffers_64 != nullptr ? bus.channel_buffers_64[index] : nullptr;
    } else {
        return !double_precision && bus.channel_buffers_32 != nullptr ? bus.channel_buffers_32[index] : nullptr;
    }
}

template <class Sample>
void render_with(const v3_process_data& data, double volume, const std::vector<Point>& points) {
    if (data.outputs == nullptr || data.num_output_buses < 1) return;
    const bool wide = data.symbolic_sample_size == V3_SAMPLE_64;
    const v3_audio_bus_buffers& out_bus = data.outputs[0];
    // Only the first bus on each side takes part; further output buses are left unwritten here.
    const v3_audio_bus_buffers* in_bus = data.inputs != nullptr && data.num_input_buses > 0 ? &data.inputs[0] : nullptr;
    for (int32_t c = 0; c < out_bus.num_channels; ++c) {
        Sample* out = channel<Sample>(out_bus, c, wide);
        if (out == nullptr) continue;
        const Sample* in = in_bus != nullptr ? channel<Sample>(*in_bus, c, wide) : nullptr;
        // Gain and cursor start afresh for each channel, so all channels follow the same curve.
        double gain = volume;
        std::size_t next = 0;
        for (int32_t i = 0; i < data.nframes; ++i) {
            // The cursor only moves forward, which relies on ascending offsets. With points 0.5 at
            // 0 and 0.25 at 64, samples 0 to 63 use 0.5 and those from 64 on use 0.25, as a step
            // without a ramp. Of several points at one offset the last wins.
            for (; next < points.size() && points[next].offset <= i; ++next) gain = points[next].value;
            // Each sample is read before its place is written, so input and output may be the same
            // buffer. An output channel with no input partner, such as the second one over a mono
            // input, becomes silent.
            out[i] = in != nullptr ? static_cast<Sample>(in[i] * gain) : Sample(0);
        }
    }
}

}  // namespace

std::string describe_block(const v3_process_data& data) {
    v3_event_list** events = data.input_events;
    const uint32_t event_count = events == nullptr ? 0 : v3_cpp_obj(events)->get_event_count(events);
    return format("samples=%d inputs=%d outputs=%d events=%u ", data.nframes, data.num_input_buses,
                  data.num_output_buses, event_count) +
           describe_changes(data.input_params) + " " + describe_context(data.ctx);
}

void render_effect(const v3_process_data& data, double volume) {
    const std::vector<Point> points = volume_points(data);
    if (data.symbolic_sample_size == V3_SAMPLE_64) {
        render_with<double>(data, volume, points);
    } else {
        render_with<float>(data, volume, points);
    }
}

// render_effect takes the volume by value and reports nothing back, so this is how the next block
// learns where to start. Without volume points the old value stays.
double volume_after_block(const v3_process_data& data, double volume) {
    // The host sends a queue's points in offset order, so the last one holds.
    const std::vector<Point> points = volume_points(data);
    return points.empty() ? volume : points.back().value;
}

void render_silence(const v3_process_data& data) {
    // A negative frame count would put the end of the fill range before its start.
    if (data.outputs == nullptr || data.nframes <= 0) return;
    const bool wide = data.symbolic_sample_size == V3_SAMPLE_64;
    for (int32_t b = 0; b < data.num_output_buses; ++b) {
        const v3_audio_bus_buffers& bus = data.outputs[b];
        for (int32_t c = 0; c < bus.num_channels; ++c) {
            if (wide) {
                if (double* out = channel<double>(bus, c, true)) std::fill(out, out + data.nframes, 0.0);
            } else {
                if (float* out = channel<float>(bus, c, false)) std::fill(out, out + data.nframes, 0.0f);
            }
        }
    }
}

}  // namespace velmora::probe
