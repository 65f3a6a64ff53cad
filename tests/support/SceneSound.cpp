/*
 * Draws a list of events from the scene's seed, then renders what one camera hears of them.
 * sceneSound fills its buffer with that camera's noise first and adds the events on top. Nothing
 * about the camera reaches eventsOf, so calls with the same scene get the same events whatever
 * start, length or rate they ask for.
 */
#include "SceneSound.h"

#include <cmath>
#include <random>

namespace fixture {
namespace {

struct Event {
    double at_s = 0.0;
    double length_s = 0.0;
    float level = 0.0f;
    std::uint32_t seed = 0;
};

std::vector<Event> eventsOf(const SceneSpec& scene) {
    std::mt19937 random(scene.seed);
    const bool clicks = scene.kind == SceneSpec::Kind::Clicks;
    std::uniform_real_distribution<double> gap_s(clicks ? 0.15 : 0.05, clicks ? 1.5 : 0.6);
    std::uniform_real_distribution<double> burst_s(0.08, 0.4);
    std::uniform_real_distribution<float> level(0.2f, 0.6f);
    std::vector<Event> events;
    for (double at_s = -scene.margin_s + gap_s(random); at_s < scene.length_s + scene.margin_s;) {
        // Braces evaluate left to right, which fixes the order of the draws: length (bursts only),
        // level, seed. Another order would give other events for the same scene seed.
        Event event{at_s, clicks ? 0.015 : burst_s(random), level(random),
                    static_cast<std::uint32_t>(random())};
        events.push_back(event);
        // The gap counts from the end of this event, so events never overlap.
        at_s += event.length_s + gap_s(random);
    }
    return events;
}

} // namespace

std::vector<float> sceneSound(const SceneSpec& scene, double start_s, double length_s, int rate_hz,
                              std::uint32_t noise_seed) {
    const auto count = static_cast<std::size_t>(std::llround(length_s * rate_hz));
    std::vector<float> sound(count);
    std::mt19937 noise_random(noise_seed);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(scene.noise_level));
    for (float& s : sound)
        s = noise(noise_random);

    const bool clicks = scene.kind == SceneSpec::Kind::Clicks;
    for (const Event& event : eventsOf(scene)) {
        // Sample n of the event sounds at scene time event.at_s + n / rate_hz for every camera,
        // so every camera hears the same waveform.
        const auto first = std::llround((event.at_s - start_s) * rate_hz);
        const auto samples = std::llround(event.length_s * rate_hz);
        std::mt19937 random(event.seed);
        std::normal_distribution<float> wave(0.0f, 1.0f);
        float smooth = 0.0f;
        // Samples outside the recording are generated too: skipping them would leave random and
        // smooth in another state for a camera that starts mid-event. With an event at 1.0 s,
        // start_s 1.1 and 8000 Hz, first is -800 and n = 800 lands on sound[0].
        for (long long n = 0; n < samples; ++n) {
            const double t = double(n) / double(samples);
            // A click decays at once; a burst swells and fades, its noise dulled like a voice.
            const float envelope =
                clicks ? static_cast<float>(std::exp(-6.0 * t))
                       : static_cast<float>(std::sin(M_PI * t) * std::sin(M_PI * t));
            smooth = clicks ? wave(random) : 0.6f * smooth + 0.4f * wave(random);
            const long long at = first + n;
            if (at >= 0 && at < static_cast<long long>(count))
                sound[static_cast<std::size_t>(at)] += event.level * envelope * smooth;
        }
    }
    return sound;
}

} // namespace fixture
