// The software mixer's cost. Each iteration mixes one frame's block (800
// frames: 1/60 s at 48 kHz) of 32 playing sources: looping stereo and mono
// clips at 44.1 kHz, each at its own pitch (so every voice resamples),
// through mixer groups with volumes. Counters:
//   core_share  wall time of a block over the time it lasts (0.02 is 2% of one core)
//   allocs_per_block  global operator new calls per block

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"

namespace {

using namespace engine;

constexpr int kSources = 32;
constexpr int kBlock = SoftwareMixer::kSampleRate / 60;

AudioClip* MakeClip(Engine& e, const char* name, int channels) {
  auto pcm = std::make_shared<PcmData>();
  pcm->sampleRate = 44100;
  pcm->channels = channels;
  pcm->samples.resize(size_t(pcm->sampleRate) * size_t(channels));
  for (size_t i = 0; i < pcm->samples.size(); ++i) pcm->samples[i] = float(0.3 * std::sin(double(i) * 0.05));
  auto clip = std::make_unique<AudioClip>();
  clip->name = name;
  clip->file.pcm = pcm;
  clip->OnRead();
  AudioClip* raw = clip.get();
  e.AddAsset(std::move(clip));
  return raw;
}

void BM_Mix32Sources(benchmark::State& state) {
  Engine e;
  auto mixer = std::make_unique<AudioMixer>();
  mixer->name = "Mixer/Main";
  mixer->parameters = {{"SfxVol", -6.f}};
  mixer->groups = {{"Music", 0.8f, {}}, {"Sfx", 1.f, "SfxVol"}};
  e.AddAsset(std::move(mixer));
  AudioClip* stereo = MakeClip(e, "Stereo", 2);
  AudioClip* mono = MakeClip(e, "Mono", 1);
  for (int i = 0; i < kSources; ++i) {
    auto* s = e.CreateObject("Source")->AddComponent<AudioSource>();
    s->clip = i % 2 ? stereo : mono;
    s->loop = true;
    s->pitch = 0.75f + 0.02f * float(i);
    s->volume = 0.5f;
    s->outputMixerGroup = i % 3 ? "Sfx" : "Music";
  }
  SoftwareMixer& m = e.Service<SoftwareMixer>();
  for (AudioSource* s : e.FindComponents<AudioSource>()) s->Play();
  std::vector<float> out(size_t(kBlock) * SoftwareMixer::kChannels);
  m.Mix(out.data(), kBlock);
  const uint64_t allocs = bench::Allocations();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    m.Mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double blockSeconds = double(kBlock) / SoftwareMixer::kSampleRate;
  state.counters["core_share"] = spent / double(state.iterations()) / blockSeconds;
  state.counters["allocs_per_block"] = double(bench::Allocations() - allocs) / double(state.iterations());
}
BENCHMARK(BM_Mix32Sources);

}  // namespace
