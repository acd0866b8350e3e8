// Animation curves: Hermite evaluation between keys, keys kept in time order,
// and keys read as objects or arrays.

#include "platform/engine/animation/animation_curve.h"

#include <gtest/gtest.h>

#include "platform/engine/core/codecs.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"

using namespace engine;

namespace {

TEST(AnimationCurve, EvaluatesHermiteBetweenKeysAndHoldsOutside) {
  const AnimationCurve line = AnimationCurve::Linear(0.f, 0.f, 2.f, 4.f);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0.f, 0.f, 1.f, 1.f);
  const AnimationCurve bump({{0.f, 0.f, 0.f, 4.f}, {1.f, 0.f, -4.f, 0.f}});
  struct Case {
    const AnimationCurve* curve;
    float t, expected;
  };
  const Case cases[] = {
      {&line, -1.f, 0.f}, {&line, 0.f, 0.f}, {&line, 0.5f, 1.f}, {&line, 1.5f, 3.f}, {&line, 2.f, 4.f}, {&line, 9.f, 4.f},
      {&ease, 0.25f, 0.15625f}, {&ease, 0.5f, 0.5f}, {&ease, 0.75f, 0.84375f},
      {&bump, 0.5f, 1.f},  // out 4 and in -4 over one second: h10*4 + h11*(-4) = 0.5 + 0.5
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << c.t;
  // With no keys the answer is 0; with one key, its value holds even before its time.
  EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.f);
  EXPECT_EQ(AnimationCurve({{0.5f, 7.f, 0.f, 0.f}}).Evaluate(-2.f), 7.f);
  EXPECT_EQ(line.length(), 2);
}

TEST(AnimationCurve, KeysStayInTimeOrderWhenEdited) {
  Engine e;
  AnimationCurve c = AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
  EXPECT_EQ(c.MoveKey(0, {0.f, 0.4f, 0.f, 0.f}), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(0.f), 0.4f);
  EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 0.f);  // the whole key is replaced
  // The return value is the key's index after sorting. The key that was second now sits at index
  // 0, so an index kept from before the move would name the wrong key.
  EXPECT_EQ(c.MoveKey(0, {2.f, 9.f, 0.f, 0.f}), 1);  // moved past the other key
  EXPECT_FLOAT_EQ(c.keys()[0].time, 1.f);
  EXPECT_EQ(c.MoveKey(5, {}), -1);
  EXPECT_TRUE(Log::Contains("AnimationCurve.MoveKey: no key 5 (the curve has 2)."));
  // SetKeys takes keys in any order and sorts them, so the key at time 0 with value 5 comes to the
  // front.
  c.SetKeys({{1.f, 1.f, 0.f, 0.f}, {0.f, 5.f, 0.f, 0.f}});
  EXPECT_FLOAT_EQ(c.keys().front().value, 5.f);
  // Time 0.5 falls between the keys at 0 and 1, hence index 1.
  EXPECT_EQ(c.AddKey(0.5f, 2.f), 1);
  c.RemoveKey(0);
  EXPECT_EQ(c.length(), 2);
}

TEST(AnimationCurve, ReadsKeysAsObjectsOrArraysWithMissingTangentsAlongTheLine) {
  Engine e;
  engine::Diagnostics errors;
  ReadContext ctx;
  ctx.file = "curve.json";
  ctx.diagnostics = &errors;
  AnimationCurve c;
  ASSERT_TRUE(Codec<AnimationCurve>::Read(Json::parse(R"([{"time": 0, "value": 0}, [1, 2], {"time": 2, "value": 2, "inTangent": 0}])"), c, ctx));
  EXPECT_NEAR(c.Evaluate(0.5f), 1.f, 1e-5f);  // both tangents of the first segment follow its line
  EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 0.f);  // the line to the next key is flat
  EXPECT_FLOAT_EQ(c.keys()[2].inTangent, 0.f);
  AnimationCurve back;
  // Writing and reading back must give an equal curve, filled-in tangents included.
  ASSERT_TRUE(Codec<AnimationCurve>::Read(Codec<AnimationCurve>::Write(c, WriteContext()), back, ctx));
  EXPECT_EQ(back, c);
  // In order: times that run backwards, a missing value, an array of three numbers, an object
  // where the key list belongs, and an unknown field.
  const char* const bad[] = {R"([[1, 0], [0, 1]])", R"([{"time": 0}])", R"([[0, 1, 2]])", R"({"keys": []})",
                             R"([{"time": 0, "value": 1, "slope": 2}])"};
  for (const char* text : bad) {
    // Cleared for each text, or the messages of an earlier one would satisfy the check below.
    errors = {};
    EXPECT_FALSE(Codec<AnimationCurve>::Read(Json::parse(text), c, ctx)) << text;
    EXPECT_FALSE(errors.empty()) << text;
  }
}

}  // namespace
