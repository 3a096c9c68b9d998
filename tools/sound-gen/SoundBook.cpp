/*
 * Computes a fixed set of short mono clips from arithmetic alone. Each recipe fills a buffer one
 * sample at a time: the index gives the time, the time steers oscillators and noise, an envelope
 * and sometimes a filter shape the result, and normalizing comes last. Oscillators, noise sources
 * and filters are local to a recipe and carry state between samples, so samples must be computed
 * in index order, and no sound depends on another. One table pairs recipes with clip names; both
 * public functions walk it, so sounds and names keep the same order.
 */
#include "SoundBook.h"

#include <cmath>
#include <functional>

namespace soundgen {
namespace {

using Shape = Oscillator::Shape;
constexpr float kPi = 3.14159265f;

// Seconds from the start of the clip: sample 11025 is at 0.5 s.
float TimeOf(int i) { return static_cast<float>(i) / kSampleRate; }

// Two-tone siren beeps.
Buffer Alarm() {
    Buffer b(1.2f);
    Oscillator osc(Shape::Square);
    LowPass soften(3000);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // Slots of 0.15 s, eight in 1.2 s. At t = 0.2 the slot is 1, so the tone is 660 Hz and the
        // gate runs from 0.15 to 0.27, leaving 0.03 s of silence before the next beep.
        const int beep = static_cast<int>(t / 0.15f);
        const float f = beep % 2 == 0 ? 880.0f : 660.0f;
        const float gate = Window(t, static_cast<float>(beep) * 0.15f, 0.12f, 0.005f);
        b[i] = soften.Next(osc.Next(f)) * gate;
    }
    b.Normalize();
    return b;
}

// A low rasping growl that swells and falls.
Buffer Angry() {
    Buffer b(0.8f);
    Oscillator saw(Shape::Saw), wobble(Shape::Sine);
    Noise noise(11);
    LowPass body(900);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const float f = 105.0f + 12.0f * wobble.Next(23.0f) + 30.0f * t;
        const float raw = saw.Next(f) + 0.35f * noise.Next();
        // Driving the mix three times over into tanh flattens its peaks, which gives the rasp; the
        // low-pass comes after it so that it also dulls the harmonics this adds.
        const float driven = std::tanh(3.0f * raw);
        b[i] = body.Next(driven) * Window(t, 0, 0.8f, 0.12f);
    }
    b.Normalize();
    return b;
}

// A spring: a tone whose pitch wobbles ever less as it dies away.
Buffer Boing() {
    Buffer b(0.7f);
    Oscillator osc(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const float wobble = std::sin(2 * kPi * 9.0f * t) * std::exp(-t / 0.25f);
        // The 9 Hz swing starts with a reach of 160 Hz and shrinks to about 37% of that every 0.25
        // s, while the centre climbs from 220 Hz to 283 Hz.
        const float f = 220.0f + 160.0f * wobble + 90.0f * t;
        b[i] = osc.Next(f) * Percussive(t, 0.005f, 0.28f);
    }
    b.Normalize();
    return b;
}

// An insect-like buzz, trembling in loudness.
Buffer Buzz() {
    Buffer b(0.6f);
    Oscillator sq(Shape::Square), tremolo(Shape::Sine);
    LowPass soften(1800);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // Loudness swings between 0.3 and 1.0, so the buzz trembles without ever dropping out
        // between its two ends.
        const float amp = 0.65f + 0.35f * tremolo.Next(31.0f);
        b[i] = soften.Next(sq.Next(155.0f)) * amp * Window(t, 0, 0.6f, 0.03f);
    }
    b.Normalize();
    return b;
}

// Excited hoots climbing in pitch.
Buffer Chimp() {
    Buffer b(1.0f);
    Oscillator voice(Shape::Triangle), formant(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const int hoot = static_cast<int>(t / 0.16f);
        // Time within the current hoot. It restarts every 0.16 s, so each hoot glides upward from
        // a base 90 Hz above the last: 0.05 s into hoot 2 gives 420 + 180 + 45 = 645 Hz.
        const float u = t - static_cast<float>(hoot) * 0.16f;
        const float f = 420.0f + 90.0f * static_cast<float>(hoot) + 900.0f * u;
        const float tone = voice.Next(f) + 0.4f * formant.Next(2.0f * f);
        b[i] = tone * Window(t, static_cast<float>(hoot) * 0.16f, 0.12f, 0.02f);
    }
    b.Normalize();
    return b;
}

// A kick followed by a snare.
Buffer Drum() {
    Buffer b(0.5f);
    Oscillator kick(Shape::Sine);
    Noise noise(23);
    LowPass snareBody(5000);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // The kick's pitch drops quickly from 160 Hz towards 50 Hz, which makes it a thump rather
        // than a steady tone.
        const float kf = 50.0f + 110.0f * std::exp(-t / 0.04f);
        const float k = kick.Next(kf) * Percussive(t, 0.002f, 0.12f);
        // Percussive returns 0 for negative time, so the shifted argument alone keeps the snare
        // silent until 0.25 s.
        const float s = snareBody.Next(noise.Next()) * Percussive(t - 0.25f, 0.002f, 0.07f);
        b[i] = k + 0.8f * s;
    }
    b.Normalize();
    return b;
}

// A trumpeting call: a bright, breathy tone rising and falling.
Buffer Elephant() {
    Buffer b(1.2f);
    Oscillator saw(Shape::Saw), vibrato(Shape::Sine);
    Noise breath(37);
    LowPass tone(2500);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // Half a sine cycle over the clip: 0 at both ends and 1 at 0.6 s, taking the pitch from
        // 300 Hz up to 720 Hz and back. The 1.2 must match the buffer length.
        const float contour = std::sin(kPi * t / 1.2f);
        const float f = 300.0f + 420.0f * contour + 12.0f * vibrato.Next(6.0f);
        const float raw = saw.Next(f) + 0.25f * breath.Next();
        b[i] = tone.Next(std::tanh(2.0f * raw)) * Window(t, 0, 1.2f, 0.08f);
    }
    b.Normalize();
    return b;
}

// A quick rising sweep: something getting away.
Buffer Escape() {
    Buffer b(0.6f);
    Oscillator osc(Shape::Triangle);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // An exponential sweep covers equal musical intervals in equal times: 400 Hz at the start,
        // 800 Hz at 0.3 s, 1600 Hz at the end.
        const float f = 400.0f * std::pow(4.0f, t / 0.6f);
        b[i] = osc.Next(f) * Window(t, 0, 0.6f, 0.04f);
    }
    b.Normalize();
    return b;
}

// "Ha ha ha ha ha": voiced bursts falling in pitch.
Buffer Laugh() {
    Buffer b(1.2f);
    Oscillator glottis(Shape::Saw);
    LowPass mouth(1400);
    Noise breath(41);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const int ha = static_cast<int>(t / 0.2f);
        // The pitch is constant within a burst and steps down between bursts, in the silence the
        // 0.13 s window leaves in each 0.2 s slot; burst 2 is at 280 Hz.
        const float f = 330.0f - 25.0f * static_cast<float>(ha);
        const float raw = glottis.Next(f) + 0.3f * breath.Next();
        b[i] = mouth.Next(raw) * Window(t, static_cast<float>(ha) * 0.2f, 0.13f, 0.03f);
    }
    b.Normalize();
    return b;
}

// Two notes, high to low.
Buffer OffSound() {
    Buffer b(0.4f);
    Oscillator osc(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const float f = t < 0.2f ? 880.0f : 440.0f;
        // The first note is faded out by 0.19 s and the second fades in from 0.2 s, so the
        // frequency switch falls in silence. Only the second note gets the decay, to ring out.
        const float env = Window(t, 0, 0.19f, 0.01f) + Window(t, 0.2f, 0.2f, 0.01f) * Percussive(t - 0.2f, 0.001f, 0.12f);
        b[i] = osc.Next(f) * env;
    }
    b.Normalize();
    return b;
}

// Two notes, low to high.
Buffer OnSound() {
    Buffer b(0.4f);
    Oscillator osc(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const float f = t < 0.2f ? 523.25f : 1046.5f;
        // Same envelope as OffSound, with the octave step going up instead of down.
        const float env = Window(t, 0, 0.19f, 0.01f) + Window(t, 0.2f, 0.2f, 0.01f) * Percussive(t - 0.2f, 0.001f, 0.12f);
        b[i] = osc.Next(f) * env;
    }
    b.Normalize();
    return b;
}

// A small bell: a high tone with inharmonic partials, ringing out.
Buffer Pling() {
    Buffer b(0.6f);
    Oscillator p1(Shape::Sine), p2(Shape::Sine), p3(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // Higher partials die away sooner, as in a struck bell. The top one is at 9504 Hz, below
        // the 11025 Hz limit of this sample rate; a base above about 2040 Hz would push it past
        // that and fold it back as a false tone.
        const float s = p1.Next(1760.0f) * Percussive(t, 0.002f, 0.25f) +
                        0.5f * p2.Next(1760.0f * 2.76f) * Percussive(t, 0.002f, 0.1f) +
                        0.25f * p3.Next(1760.0f * 5.4f) * Percussive(t, 0.002f, 0.05f);
        b[i] = s;
    }
    b.Normalize();
    return b;
}

// Quick footsteps: dull thumps at a running pace.
Buffer Running() {
    Buffer b(1.2f);
    Noise noise(53);
    LowPass thud(600);
    Oscillator body(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        const float step = std::fmod(t, 0.125f);
        // Alternate steps are quieter, like left and right feet. 0.125 is exact in binary, so the
        // accent changes on the very sample where step restarts.
        const float accent = static_cast<int>(t / 0.125f) % 2 == 0 ? 1.0f : 0.7f;
        const float env = Percussive(step, 0.002f, 0.025f) * accent;
        b[i] = (thud.Next(noise.Next()) * 2.0f + 0.5f * body.Next(90.0f)) * env;
    }
    b.Normalize();
    return b;
}

// The sad trombone: three falling notes and a long wavering last one.
Buffer TheEnd() {
    Buffer b(1.5f);
    Oscillator saw(Shape::Saw), vibrato(Shape::Sine);
    LowPass mute(1200);
    const float notes[] = {392.0f, 369.99f, 349.23f, 329.63f};
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // The last note lasts 0.6 s, two slots, so the index is pinned to 3 from 0.9 s on; plain
        // division would give 4 at 1.2 s and read past the four notes.
        const int n = t < 0.9f ? static_cast<int>(t / 0.3f) : 3;
        const float start = static_cast<float>(n) * 0.3f;
        const float length = n < 3 ? 0.27f : 0.6f;
        // The vibrato advances only during the last note, so it starts there from phase 0 and the
        // pitch does not jump.
        const float wobble = n == 3 ? 6.0f * vibrato.Next(5.5f) : 0.0f;
        b[i] = mute.Next(saw.Next(notes[n] + wobble)) * Window(t, start, length, 0.03f);
    }
    b.Normalize();
    return b;
}

// A spinning whistle: fast vibrato on a rising and falling tone.
Buffer Twirly() {
    Buffer b(0.9f);
    Oscillator osc(Shape::Sine), spin(Shape::Sine);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // The spin itself speeds up from 14 to 23 turns a second, swinging the pitch 180 Hz either
        // side of a centre that goes from 900 to 1400 Hz and back.
        const float f = 900.0f + 500.0f * std::sin(kPi * t / 0.9f) + 180.0f * spin.Next(14.0f + 10.0f * t);
        b[i] = osc.Next(f) * Window(t, 0, 0.9f, 0.05f);
    }
    b.Normalize();
    return b;
}

// Two barks.
Buffer Woof() {
    Buffer b(0.6f);
    Oscillator voice(Shape::Saw);
    Noise noise(67);
    LowPass throat(1100);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // Restarts at 0.3 s, so the second bark repeats the falling pitch and envelope of the
        // first, over fresh noise.
        const float u = t < 0.3f ? t : t - 0.3f;
        const float f = 260.0f - 250.0f * u;
        const float raw = voice.Next(f) + 0.6f * noise.Next();
        b[i] = throat.Next(raw) * Percussive(u, 0.01f, 0.06f);
    }
    b.Normalize();
    return b;
}

// A long low flutter with a ragged pitch.
Buffer Fart1() {
    Buffer b(0.7f);
    Oscillator sq(Shape::Square), flutter(Shape::Sine);
    Noise jitter(71), air(73);
    LowPass body(500);
    float drift = 0;
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // A leaky running sum turns white noise into a slow wander. The 0.999 forgets old steps
        // over about 1000 samples (45 ms) and keeps the sum within 20 either way; without it the
        // pitch could stray ever further.
        drift = 0.999f * drift + 0.02f * jitter.Next();
        const float f = 75.0f + 15.0f * flutter.Next(7.0f) + 40.0f * drift - 20.0f * t;
        b[i] = body.Next(sq.Next(f) + 0.3f * air.Next()) * Window(t, 0, 0.7f, 0.05f);
    }
    b.Normalize();
    return b;
}

// A short squeaky one, rising at the end.
Buffer Fart2() {
    Buffer b(0.5f);
    Oscillator saw(Shape::Saw), flutter(Shape::Sine);
    Noise air(79);
    LowPass body(900);
    for (int i = 0; i < b.size(); ++i) {
        const float t = TimeOf(i);
        // The squared time holds the rise back to the end: 120 Hz at the start, 160 Hz at 0.25 s,
        // 280 Hz at 0.5 s, before the flutter of 10 Hz either way.
        const float f = 120.0f + 160.0f * t * t * 4.0f + 10.0f * flutter.Next(19.0f);
        b[i] = body.Next(saw.Next(f) + 0.2f * air.Next()) * Window(t, 0, 0.5f, 0.03f);
    }
    b.Normalize();
    return b;
}

// The name is the clip name the sound is looked up by, so its spelling matters as it stands; make
// builds the clip afresh on each call.
struct Recipe {
    const char* name;
    Buffer (*make)();
};

// Position carries meaning: the entry at index 0 is sound id 1 and the one at index 17 is id 18.
// Inserting or reordering entries shifts the ids of those after them.
constexpr Recipe kRecipes[] = {
    {"alarm", Alarm},     {"angry", Angry},       {"boing", Boing},       {"buzz", Buzz},
    {"chimp", Chimp},     {"drum", Drum},         {"elephant", Elephant}, {"escape", Escape},
    {"laught", Laugh},    {"offsound", OffSound}, {"onsound", OnSound},   {"pling", Pling},
    {"running", Running}, {"theEnd", TheEnd},     {"twirly", Twirly},     {"woof", Woof},
    {"fart1", Fart1},     {"fart2", Fart2},
};

}  // namespace

// Synthesizes everything again on every call; use SoundNames when only the names are needed.
std::vector<Sound> MakeAllSounds() {
    std::vector<Sound> sounds;
    sounds.reserve(std::size(kRecipes));
    for (const Recipe& r : kRecipes) sounds.push_back(Sound{r.name, r.make()});
    return sounds;
}

// The list is built once, on the first call, without making any sound, and the reference stays
// valid until the program exits.
const std::vector<std::string>& SoundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Recipe& r : kRecipes) n.emplace_back(r.name);
        return n;
    }();
    return names;
}

}  // namespace soundgen
