/*
 * Exercises a plug-in parameter from creation through its typed initialisers to the text a host
 * shows. Values that are set, plain or normalized, go through one constraint that rounds to the
 * step when the parameter is stepped and then clamps to the range. The initialisers build on each
 * other, so the first type sticks and display texts accumulate, while name, range, step and flags
 * follow the latest call. Each test creates its own parameters, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "WDL/IPlug/plugin/IParam.h"

namespace {

TEST(IParam, CreateGivesUninitialisedParameter)
{
  auto p = IParam::Create();
  EXPECT_EQ(p->Type(), kTypeNone);
  EXPECT_EQ(p->Value(), 0.0);
  EXPECT_EQ(p->GetMin(), 0.0);
  EXPECT_EQ(p->GetMax(), 1.0);
  EXPECT_EQ(p->GetStep(), 1.0);
  EXPECT_EQ(p->GetDefault(), 0.0);
  EXPECT_EQ(p->GetFlags(), 0);
  EXPECT_STREQ(p->GetName(), "");
  EXPECT_EQ(p->NDisplayTexts(), 0);
  EXPECT_EQ(p->GetShape().GetKind(), 0);
  // Without the stepped flag any value in 0..1 is kept unrounded.
  p->Set(0.37);
  EXPECT_DOUBLE_EQ(p->Value(), 0.37);
  p->Set(1.7);
  EXPECT_EQ(p->Value(), 1.0);
}

struct ConstrainCase
{
  double min, max, step, in, expected;
};

// Multiples of the step are counted from zero, not from the minimum: -2.5 in -10..10 gives -3,
// whereas 7.5 steps above the minimum would round to 8 and give -2.
TEST(IParam, ConstrainRoundsHalvesAwayFromZeroThenClamps)
{
  // In the first two rows 0.74 / 0.5 = 1.48 rounds to one step, 0.5, and 0.75 / 0.5 = 1.5 rounds
  // up to two steps, 1.0.
  const ConstrainCase cases[] = {
      {0, 10, 0.5, 0.74, 0.5},   {0, 10, 0.5, 0.75, 1.0}, {-10, 10, 1, -2.5, -3.0},
      {-10, 10, 1, 2.5, 3.0},    {-10, 10, 1, -11, -10},  {-10, 10, 1, 11, 10},
      {-30, 10, 0.1, -1.04, -1.0}, {0, 60, 0.5, 0.7, 0.5},
  };
  for (const auto& c : cases)
  {
    auto p = IParam::Create();
    p->InitDouble("", 0, c.min, c.max, c.step);
    EXPECT_DOUBLE_EQ(p->Constrain(c.in), c.expected) << c.in << " step " << c.step;
    p->Set(c.in);
    EXPECT_DOUBLE_EQ(p->Value(), c.expected);
  }
}

TEST(IParam, ConstrainTurnsNonFiniteValuesIntoRangeValues)
{
  auto p = IParam::Create();
  p->InitDouble("", 0, -70, 30, 0.1);
  // NaN compares false with everything, so a plain clamp could let it through; it has to end at
  // the minimum.
  p->Set(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p->Value(), -70.0);
  p->Set(std::numeric_limits<double>::infinity());
  EXPECT_EQ(p->Value(), 30.0);
  p->Set(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(p->Value(), -70.0);
}

TEST(IParam, InitDoubleKeepsMaxAtLeastMinPlusStepAndDerivesPrecision)
{
  auto p = IParam::Create();
  // The requested maximum of 0.05 is less than one step above 0, so it is raised to 0 + 0.1.
  p->InitDouble("", 0, 0, 0.05, 0.1);
  EXPECT_DOUBLE_EQ(p->GetMax(), 0.1);
  EXPECT_EQ(p->Type(), kTypeDouble);
  EXPECT_TRUE(p->GetFlags() & ParamStepped);

  // Precision is the number of decimals shown and stops at 6, as 1e-9 shows. It is not simply the
  // digits written in the step: 0.07 gives 6 as well.
  const struct { double step; int precision; } steps[] = {
      {1, 0}, {0.5, 1}, {0.1, 1}, {0.25, 2}, {0.001, 3}, {0.07, 6}, {1e-9, 6}};
  for (const auto& s : steps)
  {
    auto q = IParam::Create();
    q->InitDouble("", 0, 0, 100, s.step);
    EXPECT_EQ(q->GetDisplayPrecision(), s.precision) << s.step;
  }
}

TEST(IParam, InitIntBoolAndEnum)
{
  auto i = IParam::Create();
  i->InitInt("", 5, 0, 10);
  EXPECT_EQ(i->Type(), kTypeInt);
  EXPECT_EQ(i->Value(), 5.0);
  EXPECT_EQ(i->GetStep(), 1.0);
  EXPECT_EQ(i->GetDisplayPrecision(), 0);

  auto b = IParam::Create();
  b->InitBool("", true);
  EXPECT_EQ(b->Type(), kTypeBool);  // kept although the enum and double variants ran
  EXPECT_EQ(b->GetMin(), 0.0);
  EXPECT_EQ(b->GetMax(), 1.0);
  ASSERT_EQ(b->NDisplayTexts(), 2);
  // Starts at a value no text has, so reading 0.0 back proves that the call wrote it.
  double v = -1;
  EXPECT_STREQ(b->GetDisplayTextAtIdx(0, &v), "off");
  EXPECT_EQ(v, 0.0);
  EXPECT_STREQ(b->GetDisplayTextAtIdx(1, &v), "on");
  EXPECT_EQ(v, 1.0);
  // A bool is stepped by 1 over 0..1, so Set itself rounds: 0.6 is stored as 1 and 0.4999 as 0.
  b->Set(0.6);
  EXPECT_EQ(b->Value(), 1.0);
  b->Set(0.4999);
  EXPECT_EQ(b->Value(), 0.0);

  auto e = IParam::Create();
  // Four entries take the values 0 to 3. Without names given, no display texts exist.
  e->InitEnum("", 1, 4);
  EXPECT_EQ(e->Type(), kTypeEnum);
  EXPECT_EQ(e->GetMax(), 3.0);
  EXPECT_EQ(e->NDisplayTexts(), 0);

  auto t = IParam::Create();
  // The trailing names are assigned to the values 0, 1, 2 and 3 in order; a value without a text
  // yields null rather than an empty string.
  t->InitEnum("", 0, 4, "", 0, "", "A", "B", "C", "D");
  ASSERT_EQ(t->NDisplayTexts(), 4);
  EXPECT_STREQ(t->GetDisplayText(0), "A");
  EXPECT_STREQ(t->GetDisplayText(3), "D");
  EXPECT_EQ(t->GetDisplayText(4), nullptr);
}

TEST(IParam, GetBoolThreshold)
{
  auto p = IParam::Create();  // unstepped 0..1, so the value is kept as set
  p->Set(0.5);
  EXPECT_TRUE(p->GetBool());
  p->Set(0.4999);
  EXPECT_FALSE(p->GetBool());
}

TEST(IParam, NormalisationClampsAndPassesConstrain)
{
  auto p = IParam::Create();
  p->InitDouble("", 0, -60, 60, 0.1);
  EXPECT_DOUBLE_EQ(p->ToNormalized(0), 0.5);
  EXPECT_EQ(p->ToNormalized(-100), 0.0);
  EXPECT_EQ(p->ToNormalized(100), 1.0);
  p->SetNormalized(1.3);
  EXPECT_EQ(p->Value(), 60.0);
  // The raw result is -60 + 0.50042 * 120 = 0.0504, just over half a step, so it lands on 0.1 and
  // not on 0.
  p->SetNormalized(0.50042);  // 0.0504 -> rounded to the step
  EXPECT_DOUBLE_EQ(p->Value(), 0.1);
  EXPECT_DOUBLE_EQ(p->GetDefault(true), 0.5);
  EXPECT_DOUBLE_EQ(p->GetNormalized(), p->ToNormalized(0.1));
}

// Flags are replaced rather than merged, with ParamStepped added by InitDouble itself. The two
// texts left are "off" and "on" from the bool, which the second call does not clear.
TEST(IParam, SecondInitKeepsTypeReplacesRestAndAddsTexts)
{
  auto p = IParam::Create();
  p->InitBool("first", false);
  p->InitDouble("second", 3, 0, 10, 0.5, "dB", ParamSignedDisplay, "grp");
  EXPECT_EQ(p->Type(), kTypeBool);
  EXPECT_STREQ(p->GetName(), "second");
  EXPECT_STREQ(p->GetLabel(), "dB");
  EXPECT_STREQ(p->GetGroup(), "grp");
  EXPECT_EQ(p->GetMax(), 10.0);
  EXPECT_EQ(p->GetStep(), 0.5);
  EXPECT_EQ(p->Value(), 3.0);
  EXPECT_EQ(p->GetDisplayPrecision(), 1);
  EXPECT_EQ(p->GetFlags(), ParamSignedDisplay | ParamStepped);
  EXPECT_EQ(p->NDisplayTexts(), 2);
}

// The limit counts bytes, not characters, which matters once a text holds UTF-8.
TEST(IParam, LongTextsAreCutTo31Characters)
{
  const std::string longText(40, 'x');
  auto p = IParam::Create();
  p->InitDouble(longText.c_str(), 0, 0, 1, 1, longText.c_str(), 0, longText.c_str());
  p->SetDisplayText(1, longText.c_str());
  EXPECT_EQ(std::string(p->GetName()), std::string(31, 'x'));
  EXPECT_EQ(std::string(p->GetLabel()), std::string(31, 'x'));
  EXPECT_EQ(std::string(p->GetGroup()), std::string(31, 'x'));
  EXPECT_EQ(std::string(p->GetDisplayText(1)), std::string(31, 'x'));

  // 30 ASCII bytes and a two-byte character that would end at byte 32: the character goes whole.
  const std::string mixed = std::string(30, 'a') + "\xC2\xB5" + "s";
  auto u = IParam::Create();
  u->InitDouble(mixed.c_str(), 0, 0, 1, 1, mixed.c_str(), 0, mixed.c_str());
  u->SetDisplayText(1, mixed.c_str());
  EXPECT_EQ(std::string(u->GetName()), std::string(30, 'a'));
  EXPECT_EQ(std::string(u->GetLabel()), std::string(30, 'a'));
  EXPECT_EQ(std::string(u->GetGroup()), std::string(30, 'a'));
  EXPECT_EQ(std::string(u->GetDisplayText(1)), std::string(30, 'a'));
  // One that ends at byte 31 fits.
  const std::string fits = std::string(29, 'a') + "\xC2\xB5" + "s";
  u->InitDouble(fits.c_str(), 0, 0, 1, 1);
  EXPECT_EQ(std::string(u->GetName()), std::string(29, 'a') + "\xC2\xB5");
}

TEST(IParam, HostDisplayTexts)
{
  std::string text;

  auto b = IParam::Create();
  b->InitBool("", false);
  b->GetDisplayForHost(1.0, false, text);
  EXPECT_EQ(text, "on");
  b->GetDisplayForHost(0.0, true, text);
  EXPECT_EQ(text, "off");

  auto d = IParam::Create();
  d->InitDouble("", 0, -60, 60, 0.1, "", ParamSignedDisplay);
  // 1.25 is exact in binary, so printf takes the even digit and gives 1.2. Constraining to the 0.1
  // step first would have given 1.3.
  d->GetDisplayForHost(1.25, false, text);
  EXPECT_EQ(text, "+1.2");  // printf rounding of the plain value at 1 decimal
  d->GetDisplayForHost(-3.0, false, text);
  EXPECT_EQ(text, "-3.0");
  // Zero gets no plus sign, even with the signed display.
  d->GetDisplayForHost(0.0, false, text);
  EXPECT_EQ(text, "0.0");

  auto n = IParam::Create();
  // Negation affects only the text, and zero must not turn into "-0". Parsing undoes it before
  // clamping: "-500" becomes 500 and then the maximum, 100.
  n->InitDouble("", 0, 0, 100, 1, "", ParamNegatedDisplay);
  n->GetDisplayForHost(12.0, false, text);
  EXPECT_EQ(text, "-12");
  n->GetDisplayForHost(0.0, false, text);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(n->ValueFromHostText("-12"), 12.0);
  EXPECT_EQ(n->ValueFromHostText("-500"), 100.0);

  auto f = IParam::Create();
  f->InitDouble("", 0, 0, 10, 1, "", 0, "", IParam::ShapeLinear(),
                [](double v, std::string& out) { out = "v=" + std::to_string(static_cast<int>(v)); });
  f->GetDisplayForHost(7.0, false, text);
  EXPECT_EQ(text, "v=7");

  // Whole numbers round halves away from zero; the display function comes before the display
  // texts, an empty display text gives the number, and every text is cut to 32 bytes.
  auto w = IParam::Create();
  w->InitDouble("", 0, -10, 10, 1, "", 0);
  w->SetDisplayText(1.0, "");
  auto both = IParam::Create();
  both->InitDouble("", 0, 0, 10, 1, "", 0, "", IParam::ShapeLinear(),
                   [](double, std::string& out) { out = std::string(40, 'x'); });
  both->SetDisplayText(3.0, "three");
  // At no decimals the rounding differs from printf, which would turn 2.5 into "2", and -0.4 must
  // lose its sign. In the last row the function's 40 characters win over "three" and are cut to
  // 32.
  const struct
  {
    IParam* param;
    double value;
    const char* text;
  } cases[] = {{w.get(), 2.5, "3"}, {w.get(), -2.5, "-3"}, {w.get(), 0.5, "1"}, {w.get(), -0.4, "0"},
               {w.get(), 1.0, "1"}, {both.get(), 3.0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}};
  for (const auto& c : cases)
  {
    c.param->GetDisplayForHost(c.value, false, text);
    EXPECT_EQ(text, c.text) << c.value;
  }

  EXPECT_EQ(b->ValueFromHostText("on"), 1.0);
  // Sets a known current value, so the fallback for unreadable text can be told from the 1.0 that
  // "on" gave.
  b->Set(0);
  EXPECT_EQ(b->ValueFromHostText("nonsense"), 0.0);  // no number: the current value
}

}  // namespace
