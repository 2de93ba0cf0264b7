// The export value helpers: the log-interval sampler's start points, output counts, fills,
// maxima and peak counts; the shortest duration; the readout text and its drawing; one-argument
// formatting.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <stdexcept>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "meter/engine/HistorySeries.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/writers/ExportValueHelpers.h"

namespace {

void Fill(FloatHistorySeries& s, const std::vector<float>& values)
{
  for (float v : values)
    ASSERT_TRUE(s.Append(v));
}

TEST(LogIntervalSampler, StartPointsFollowShiftStepAndOffset)
{
  // p(i) = trunc(step x shift) + step x (first + i) - trunc(step x offset)
  const LogIntervalSampler tenths{1.0, 10, -120.0};
  EXPECT_EQ(tenths.StartPoint(0.0, 0, 0), -10);  // one second before the first line
  EXPECT_EQ(tenths.StartPoint(0.0, 2, 1), 20);
  EXPECT_EQ(tenths.StartPoint(0.55, 2, 1), 25);  // trunc(5.5)
  const LogIntervalSampler shortTerm{1.5, 100, -120.0};
  EXPECT_EQ(shortTerm.StartPoint(0.0, 3, 0), 150);
}

TEST(LogIntervalSampler, OutputCountsAndFillsOutsideTheSeries)
{
  ByteHistorySeries flags;
  for (uint8_t v : {1, 2, 3, 4, 5, 6})
    ASSERT_TRUE(flags.Append(v));
  const LogIntervalSampler byTwo{0.0, 2, 9.0};
  std::vector<uint8_t> out{42};
  byTwo.SampleFlags(flags, out, 0.0, 5, 4);  // last before first: nothing
  EXPECT_TRUE(out.empty());
  byTwo.SampleFlags(flags, out, 0.0, 0, 100);  // limited to the series length
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 3, 5, 9, 9, 9}));
  const LogIntervalSampler back{1.0, 2, 9.0};
  back.SampleFlags(flags, out, 0.0, 0, 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 1, 3}));  // the first line starts before the series

  FloatHistorySeries series;
  Fill(series, {-30.f, -20.f, -10.f});
  std::vector<float> values;
  LogIntervalSampler{0.0, 1, -120.0}.SampleFirst(series, values, 0.0, 1, 5);
  EXPECT_EQ(values, (std::vector<float>{-20.f, -10.f, -120.f}));
  const std::vector<float> computed = {1.f, 2.f, 3.f, 4.f};
  LogIntervalSampler{0.0, 2, -1.0}.SampleFirst(computed, values, 0.0, 0, 3);
  EXPECT_EQ(values, (std::vector<float>{1.f, 3.f, -1.f, -1.f}));
}

TEST(LogIntervalSampler, MaximaStartAtTheFillAndStayInsideTheSeries)
{
  FloatHistorySeries series;
  Fill(series, {-130.f, -130.f, -130.f, -130.f, -50.f, -40.f, -45.f});
  const LogIntervalSampler sampler{0.0, 4, -120.0};
  std::vector<float> out;
  const float last = sampler.SampleMaxOrFirst(series, out, 0.0, 0, 1, true);
  // All points below the fill give the fill; the second interval has only three points left.
  EXPECT_EQ(out, (std::vector<float>{-120.f, -40.f}));
  EXPECT_EQ(last, -40.f);
  EXPECT_EQ(sampler.SampleMaxOrFirst(series, out, 0.0, 0, 1, false), -50.f);
  EXPECT_EQ(out, (std::vector<float>{-130.f, -50.f}));
  EXPECT_EQ(sampler.SampleMaxOrFirst(series, out, 0.0, 3, 2, true), -120.f);  // nothing written
}

TEST(LogIntervalSampler, CountsPointsAboveTheThresholdAtTheNearestTenth)
{
  FloatHistorySeries series;
  Fill(series, {-0.96f, -0.94f, -0.5f, -3.0f, -0.9f});
  std::vector<int32_t> counts;
  LogIntervalSampler{0.0, 3, 0.0}.CountAboveThreshold(series, counts, 0.0, 0, 1, -1.0);
  // -0.96 becomes -1.0 (not above), -0.94 becomes -0.9 (above); the second interval has two
  // points left.
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1}));
  LogIntervalSampler{0.0, 3, 10.0}.CountAboveThreshold(series, counts, 0.0, 0, 1, -1.0);
  EXPECT_EQ(counts, (std::vector<int32_t>{12, 11}));  // the fill is the starting count
}

TEST(ExportValueHelpers, MinOfValuesReadoutTextAndStringFormat)
{
  EXPECT_EQ(MinOfValues({12.5, 3.0, 7.0}), 3.0);
  EXPECT_EQ(MinOfValues({}), 0.0);

  EXPECT_EQ(ExportReadoutText(-70.0, false), "-70.0");
  EXPECT_EQ(ExportReadoutText(-70.1, false), "-");
  EXPECT_EQ(ExportReadoutText(-23.0, false), "-23.0");
  EXPECT_EQ(ExportReadoutText(0.0, true), "-");
  EXPECT_EQ(ExportReadoutText(0.1, true), "0.1");
  EXPECT_EQ(ExportReadoutText(-80.0, true), "-80.0");

  EXPECT_EQ(StringFormat("File: %s!", "mix.wav"), "File: mix.wav!");
  EXPECT_EQ(StringFormat("%u channels", 24u), "24 channels");
  EXPECT_EQ(StringFormat("%s", ""), "");
  // A character the C locale cannot encode is a formatting error.
  EXPECT_THROW(StringFormat("%lc", 0xD800u), std::runtime_error);
}

// An image with white text drawn on black; Ink counts lit pixels.
struct Canvas
{
  Canvas()
  {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 60);
    context = DrawContext::CreateForCairo(cairo_create(surface));
  }
  ~Canvas()
  {
    DrawSurface* record = context->target;
    DrawContext::Destroy(context);
    DrawSurface::Destroy(nullptr, record);
    cairo_surface_destroy(surface);
  }
  int Ink()
  {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int lit = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
        lit += data[y * stride + x * 4 + 1] > 128 ? 1 : 0;  // green channel
    return lit;
  }
  cairo_surface_t* surface = nullptr;
  DrawContext* context = nullptr;
};

TEST(ExportValueHelpers, DrawReadoutValueDrawsTheNumberAndSelectsTheUnitFont)
{
  Canvas canvas;
  vgraphics_text layout;
  ASSERT_TRUE(layout.LoadFontResource(canvas.context, "OpenSans-ExtraBold"));
  ASSERT_TRUE(layout.LoadFontResource(canvas.context, "OpenSans-SemiBold"));
  const Rect box(0.0f, 0.0f, 200.0f, 60.0f);
  ExportCreatePDF::DrawReadoutValue(layout, *canvas.context, box, -23.4, Color{255, 255, 255, 255}, 30.0, false);
  const int number = canvas.Ink();
  EXPECT_GT(number, 200);
  EXPECT_EQ(layout.GetFontId(), canvas.context->fonts.Find("OpenSans-SemiBold"));
  EXPECT_EQ(layout.GetText(), "-23.4");

  Canvas dash;
  vgraphics_text dashLayout;
  ASSERT_TRUE(dashLayout.LoadFontResource(dash.context, "OpenSans-ExtraBold"));
  ExportCreatePDF::DrawReadoutValue(dashLayout, *dash.context, box, -75.0, Color{255, 255, 255, 255}, 30.0, false);
  EXPECT_GT(dash.Ink(), 0);
  EXPECT_LT(dash.Ink(), number / 3);  // a lone "-"
  EXPECT_EQ(dashLayout.GetFontId(), -1);  // no "OpenSans-SemiBold" in this context
}

}  // namespace
