// The report page and its image exports: the layout of one, two and three graphs, the widened
// widths and their limit, the readout boxes of a known measurement, the PNG's pixels in both
// themes, the custom logo (and the files it refuses), and cairo failures reported as failures.
#include "meter/export/ExportTestSupport.h"

#include <cairo.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>

#include "meter/export/page/LogoImage.h"
#include "meter/export/page/ReportPage.h"
#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/SystemFonts.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;
namespace fs = std::filesystem;

constexpr float kTol = 0.01f;

TEST(ReportPageLayout, GraphsAxesAndReadoutBandByContent)
{
  struct Row
  {
    int content;
    std::vector<ReportGraph> kinds;
    std::vector<std::pair<float, float>> spans;  // top, bottom of each graph
    std::vector<bool> axes;
    float bandTop;
  };
  const std::vector<Row> rows = {
      {0, {kReportGraphLoudness, kReportGraphDynamics}, {{141.6f, 504.8f}, {558.8f, 922.0f}}, {true, false}, 937.0f},
      {1, {kReportGraphLoudness}, {{141.6f, 868.0f}}, {true}, 922.0f},
      {2, {kReportGraphDynamics}, {{141.6f, 868.0f}}, {true}, 922.0f},
      {3, {kReportGraphTruePeak}, {{141.6f, 868.0f}}, {true}, 922.0f},
      {4, {kReportGraphLoudness, kReportGraphTruePeak}, {{141.6f, 504.8f}, {558.8f, 922.0f}}, {true, false}, 937.0f},
      {5, {kReportGraphDynamics, kReportGraphTruePeak}, {{141.6f, 504.8f}, {558.8f, 922.0f}}, {true, false}, 937.0f},
      {6,
       {kReportGraphLoudness, kReportGraphDynamics, kReportGraphTruePeak},
       {{141.6f, 383.73334f}, {437.73334f, 679.86669f}, {733.86669f, 976.00004f}},
       {true, true, false},
       991.00004f},
      {7, {}, {}, {}, 922.0f},
  };
  for (const Row& row : rows)
  {
    const ReportPageLayout l = MakeReportPageLayout(1920, 1080, 1920, row.content);
    ASSERT_EQ(l.graphs.size(), row.kinds.size()) << row.content;
    for (size_t i = 0; i < row.kinds.size(); ++i)
    {
      const ReportPageLayout::Graph& g = l.graphs[i];
      EXPECT_EQ(g.kind, row.kinds[i]) << row.content;
      EXPECT_NEAR(g.area.T, row.spans[i].first, kTol) << row.content << " graph " << i;
      EXPECT_NEAR(g.area.B, row.spans[i].second, kTol) << row.content << " graph " << i;
      EXPECT_EQ(g.timeAxis, row.axes[i]) << row.content << " graph " << i;
      if (g.timeAxis)
      {
        EXPECT_NEAR(g.axis.T, g.area.B + 15.0f, kTol);
        EXPECT_NEAR(g.axis.B, g.area.B + 39.0f, kTol);
      }
      EXPECT_NEAR(g.scale.R, 52.5f, kTol);
      EXPECT_NEAR(g.unit.L, l.contentRight, kTol);
    }
    EXPECT_EQ(l.standaloneAxis, row.kinds.empty()) << row.content;
    if (l.standaloneAxis)
    {
      EXPECT_NEAR(l.axis.T, 883.0f, kTol);
      EXPECT_NEAR(l.axis.B, 907.0f, kTol);
    }
    EXPECT_NEAR(l.readoutBand.T, row.bandTop, kTol) << row.content;
    EXPECT_NEAR(l.readoutBand.B, 1050.0f, kTol);
    EXPECT_NEAR(l.footer.T, 1050.0f, kTol);
    EXPECT_NEAR(l.footer.B, 1080.0f, kTol);
  }
}

TEST(ReportPageLayout, PageWidthGrowsWithTheImageAndTheReadoutsKeepTheirWidth)
{
  // 16:9 pages are 1920 units wide at any size; 21:9 gives more horizontal room only.
  for (const auto& [w, h, units] : {std::tuple{1920, 1080, 1920.0}, std::tuple{3840, 2160, 1920.0},
                                    std::tuple{1280, 720, 1920.0}, std::tuple{2560, 1080, 2560.0}})
  {
    const ReportPageLayout l = MakeReportPageLayout(w, h, w, 0);
    EXPECT_NEAR(l.pageWidth, units, 0.01) << w << "x" << h;
    EXPECT_NEAR(l.contentRight, units - 60.0, 0.01);
    EXPECT_NEAR(l.title.R, units - 60.0, 0.01);
    EXPECT_NEAR(l.readoutBand.R, units, 0.01);  // R + 60 with R = E
  }
  // A page widened five times keeps the readout band of the unexpanded page.
  const ReportPageLayout wide = MakeReportPageLayout(9600, 1080, 1920, 0);
  EXPECT_NEAR(wide.pageWidth, 9600.0, 0.01);
  EXPECT_NEAR(wide.graphs[0].area.R, 9540.0, 0.01);
  EXPECT_NEAR(wide.readoutBand.R, 60.0 + (9540.0 - 60.0) / 5.0 + 60.0, 0.01);
}

TEST(ReportPageLayout, ExpandedWidthsAndTheirLimit)
{
  struct Case
  {
    int32_t width;
    int expansion;
    int64_t points;
    int32_t expected;
  };
  const int64_t hour = 360000;  // 10 ms points
  for (const Case& c : {
           Case{1920, 0, hour, 1920},     // OFF
           Case{1920, 1, 10, 32000},      // MAX
           Case{1920, 2, 500, 1920},      // AUTO never narrows the page
           Case{1920, 2, 6000, 6000},     // AUTO: a pixel per 10 ms
           Case{1920, 2, 24 * hour, 32000},
           Case{1920, 3, 6000, 3000},     // AUTO 1/2
           Case{1920, 8, hour, 3600},     // AUTO 1/100: a pixel per second
           Case{1920, 11, hour, 1920},    // AUTO 1/1000
           Case{1920, 12, 0, 3840},       // MANUAL 2X
           Case{3840, 20, 0, 32000},      // MANUAL 10X would be 38400
           Case{1920, 20, 0, 19200},
           Case{1920, 21, hour, 1920},    // unknown values leave the width alone
           Case{1920, -1, hour, 1920},
       })
    EXPECT_EQ(ExpandedImageWidth(c.width, c.expansion, c.points, 32000), c.expected)
        << c.width << " expansion " << c.expansion << " points " << c.points;
}

TEST(ReportPageLayout, TimeAxisLabelsSpanTheRange)
{
  const int64_t minutes75 = 75 * 60 * 100;
  // TIME CODE: 20 x 0.65 steps, labels of the form hh:mm:ss from the range's start to its end.
  const auto tc = ReportTimeAxisLabels(minutes75, 0.0, 1.0, true, 1800.0, 60.0);
  ASSERT_EQ(tc.size(), 14u);
  EXPECT_EQ(tc.front().text, "00:00:00");
  EXPECT_EQ(tc.back().text, "01:15:00");
  EXPECT_NEAR(tc.back().x, 1800.0 - 60.0, 1e-6);  // the last label ends at the right edge
  EXPECT_EQ(ReportTimeAxisWidestLabel(minutes75, true), "01:15:00");
  // Durations: 20 steps; an axis starting later counts from its start.
  const auto durations = ReportTimeAxisLabels(minutes75, 600.0, 1.0, false, 1800.0, 60.0);
  ASSERT_EQ(durations.size(), 21u);
  EXPECT_EQ(durations.front().text, "10m");
  EXPECT_EQ(durations.back().text, "1h 25m");
  // A page widened five times gets five times the labels; less than a second gets one.
  EXPECT_EQ(ReportTimeAxisLabels(minutes75, 0.0, 5.0, false, 9000.0, 60.0).size(), 101u);
  const auto shortRange = ReportTimeAxisLabels(50, 0.0, 1.0, false, 1800.0, 30.0);
  ASSERT_EQ(shortRange.size(), 1u);
  EXPECT_EQ(shortRange.front().text, "0s");
  // Labels wider than the axis never make the steps run backwards.
  EXPECT_EQ(ReportTimeAxisLabels(minutes75, 0.0, 1.0, false, 40.0, 60.0).size(), 1u);
}

// A steady 1 kHz tone at -23 dBFS on both channels: -23.0 LUFS integrated, no loudness range
// (EBU Tech 3341 case 1).
class ReportPageMeasured : public ExportFixture
{
protected:
  void SetUp() override
  {
    ExportFixture::SetUp();
    Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{20.0, -23.0}}));
  }

  std::vector<ReportReadoutBox> Boxes()
  {
    ReportPageSnapshot page;
    page.Take(*meter, 400);
    return page.ReadoutBoxes(*meter);
  }
};

TEST_F(ReportPageMeasured, ReadoutBoxesOfAKnownMeasurement)
{
  const std::vector<ReportReadoutBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 6u);
  const std::vector<std::string> labels = {"INTEGRATED",    "LOUDNESS RANGE", "AVERAGE DYNAMICS (PLR)",
                                           "MOMENTARY MAX", "SHORT TERM MAX", "TRUE PEAK MAX"};
  for (size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(boxes[i].label, labels[i]);
  EXPECT_EQ(boxes[0].value, "-23.0");
  EXPECT_EQ(boxes[1].value, "-");  // a range of exactly 0 is shown as "-"
  EXPECT_EQ(boxes[3].value, "-23.0");
  EXPECT_EQ(boxes[4].value, "-23.0");
  // The sine's true peak is its sampled peak (-23 dBFS) within the meter's tolerance.
  EXPECT_NEAR(std::stod(boxes[5].value), -23.0, 0.3);

  SetParam(DialReadouts, 1);
  std::vector<ReportReadoutBox> dial = Boxes();
  ASSERT_EQ(dial.size(), 6u);
  EXPECT_EQ(dial[0].label.rfind("INTEGRATED DIAL ", 0), 0u) << dial[0].label;
  EXPECT_EQ(dial[0].label.back(), '%');
  EXPECT_EQ(dial[1].label, "LOUDNESS RANGE DIAL");

  SetParam(ExportAllMeasurements, 1);
  std::vector<ReportReadoutBox> all = Boxes();
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0].label, "INTEGRATED");
  EXPECT_EQ(all[1].label, "LOUDNESS RANGE");
  EXPECT_EQ(all[3].label, "LOUDNESS RANGE DIAL");
  EXPECT_EQ(all[7].label, "TRUE PEAK MAX");
}

TEST_F(ReportPageMeasured, ACustomRangeCoversOnlyItsPointsAndLeavesNoSelection)
{
  SetParam(ExportCustomRange, 1);
  SetParam(ExportStartTimeCode, 10.0);
  SetParam(ExportEndTimeCode, 15.0);
  ReportPageSnapshot page;
  page.Take(*meter, 100);
  EXPECT_EQ(page.start, 1000);
  EXPECT_EQ(page.count, 500);
  EXPECT_DOUBLE_EQ(page.axisStartSeconds, 10.0);
  EXPECT_EQ(page.buffers.shortTerm.size(), 100u);
  EXPECT_NEAR(page.readouts[kReadoutIntegrated], -23.0, 0.05);
  VantrelRecalculate& recalc = meter->GetRecalculate();
  EXPECT_EQ(recalc.selectionStart.load(), -1);
  EXPECT_EQ(recalc.selectionEnd.load(), -1);
}

void ExpectColour(const std::array<int, 3>& actual, const std::array<int, 3>& expected, const char* what)
{
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], 2) << what << " component " << i;
}

TEST_F(ReportPageMeasured, PngPagesOfTheStatedSizeInBothThemes)
{
  SetParam(ExportResolutionIndex, 1);  // 1920 x 1080
  SetParam(ExportContent, 6);
  // Text colour {216, 29, 31, 35} over white in the light theme.
  const int lightText[3] = {29 * 216 / 255 + 39, 31 * 216 / 255 + 39, 35 * 216 / 255 + 39};
  for (const bool dark : {true, false})
  {
    SetParam(ExportDarkTheme, dark ? 1 : 0);
    const std::string path = Export(kExportPng);
    ASSERT_FALSE(path.empty()) << (boxes.Boxes().empty() ? "" : boxes.Boxes().front());
    Pixels png(path);
    ASSERT_TRUE(png.Ok());
    EXPECT_EQ(png.W(), 1920);
    EXPECT_EQ(png.H(), 1080);
    const std::array<int, 3> page = dark ? std::array<int, 3>{26, 28, 32} : std::array<int, 3>{255, 255, 255};
    ExpectColour(png.At(5, 5), page, "page corner");
    ExpectColour(png.At(1915, 1075), page, "page corner");
    // The title's glyphs are solid in the text colour.
    const auto [lo, hi] = png.Extremes(60, 40, 400, 100);
    if (dark)
      ExpectColour(hi, {250, 250, 250}, "title");
    else
      ExpectColour(lo, {lightText[0], lightText[1], lightText[2]}, "title");
    // The readout values are drawn in the band (991 .. 1050 with three graphs).
    const auto [bandLo, bandHi] = png.Extremes(60, 995, 260, 1030);
    if (dark)
      ExpectColour(bandHi, {250, 250, 250}, "readout");
    else
      ExpectColour(bandLo, {lightText[0], lightText[1], lightText[2]}, "readout");
    std::error_code ec;
    fs::copy_file(path, std::string(VTR_BINARY_DIR) + (dark ? "/report_page_dark.png" : "/report_page_light.png"),
                  fs::copy_options::overwrite_existing, ec);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), 0);
}

TEST_F(ReportPageMeasured, PdfAndSvgAreWrittenAndWidenedPagesKeepTheirHeight)
{
  SetParam(ExportResolutionIndex, 0);  // 1280 x 720
  SetParam(ExportExpandWidth, 12);     // MANUAL 2X
  for (int kind : {kExportPdf, kExportSvg, kExportPng})
  {
    const std::string path = Export(kind);
    ASSERT_FALSE(path.empty()) << kind;
    EXPECT_GT(fs::file_size(path), 1000u) << kind;
    EXPECT_EQ(exporter->GetImageWidth(), 2560);
    EXPECT_EQ(exporter->GetImageHeight(), 720);
  }
  Pixels png(folder + "/report.png");
  EXPECT_EQ(png.W(), 2560);
  EXPECT_EQ(png.H(), 720);
  const std::string pdf = ReadFile(folder + "/report.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);  // the document was finished
  const std::string svg = ReadFile(folder + "/report.svg");
  EXPECT_NE(svg.find("width=\"2560"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST_F(ReportPageMeasured, CairoFailuresAreShownAndTheExportFails)
{
  exporter->SetExportFolder(folder + "/missing");
  for (int kind : {kExportPdf, kExportPng, kExportSvg})
  {
    RecordedBoxes().clear();
    EXPECT_EQ(Export(kind), "") << kind;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << kind;
    EXPECT_EQ(boxes.Boxes()[0].rfind("Error: An error occurred while creating the image file.\n\nINFO: ", 0), 0u)
        << boxes.Boxes()[0];
    EXPECT_GT(boxes.Boxes()[0].size(), std::string("Error: An error occurred while creating the image file.\n\nINFO: ").size());
  }
  EXPECT_FALSE(fs::exists(folder + "/missing"));
  EXPECT_EQ(button->GetCompletionAnimation().GetPhaseState(), -1);
}

// Writes a w x h PNG of one colour.
void WritePng(const std::string& path, int w, int h, double r, double g, double b)
{
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// Writes a w x h JPEG of one colour.
void WriteJpeg(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x)
  {
    row[3 * x] = r;
    row[3 * x + 1] = g;
    row[3 * x + 2] = b;
  }
  while (info.next_scanline < info.image_height)
  {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

TEST_F(ReportPageMeasured, LogoSitsAtTheRightOfTheTitleBand)
{
  SetParam(ExportResolutionIndex, 1);
  struct Case
  {
    const char* name;
    int w, h;
    bool jpeg;
    float expectTop, expectBottom;  // the logo's rows on a 1080-high page
  };
  // 200 x 40 is drawn at one unit per pixel, centred in the band; 1000 x 400 is scaled to 81.6 high.
  for (const Case& c : {Case{"small.png", 200, 40, false, 30.0f + 20.8f, 30.0f + 20.8f + 40.0f},
                        Case{"large.jpg", 1000, 400, true, 30.0f, 111.6f}})
  {
    const std::string logo = folder + "/" + c.name;
    if (c.jpeg)
      WriteJpeg(logo, c.w, c.h, 255, 0, 0);
    else
      WritePng(logo, c.w, c.h, 1.0, 0.0, 0.0);
    exporter->SetLogoPath(logo);
    const std::string path = Export(kExportPng);
    ASSERT_FALSE(path.empty());
    Pixels png(path);
    const int right = 1860;
    const double width = c.h > 81.6 ? c.w * 81.6 / c.h : c.w;
    const int inside = static_cast<int>(right - width / 2);
    const int mid = static_cast<int>((c.expectTop + c.expectBottom) / 2);
    const auto logoPixel = png.At(inside, mid);
    EXPECT_GT(logoPixel[0], 230) << c.name;
    EXPECT_LT(logoPixel[1], 30) << c.name;
    // Above and below the logo, and right of E, the page shows through.
    ExpectColour(png.At(inside, static_cast<int>(c.expectTop) - 3), {26, 28, 32}, c.name);
    ExpectColour(png.At(inside, static_cast<int>(c.expectBottom) + 3), {26, 28, 32}, c.name);
    ExpectColour(png.At(right + 3, mid), {26, 28, 32}, c.name);
    ExpectColour(png.At(static_cast<int>(right - width) - 3, mid), {26, 28, 32}, c.name);
  }
}

TEST(ReportFonts, ATitleInAScriptTheCarriedFontsLackIsDrawnWithASystemFont)
{
  bool haveFallback = false;
  try
  {
    haveFallback = !LoadSystemFontFile("DejaVu Sans").bytes.empty();
  }
  catch (...)
  {
  }
  if (!haveFallback)
    GTEST_SKIP() << "no DejaVu Sans on this system";
  const std::string hebrew = "\xD7\x93\xD7\x95\xD7\x97 \xD7\xA2\xD7\xA8\xD7\x91";  // a Hebrew title
  auto drawTitle = [&](const std::string& registeredFor) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 80);
    DrawContext* ctx = DrawContext::CreateForCairo(cairo_create(surface));
    RegisterReportFonts(*ctx, registeredFor);
    vgraphics_text text;
    text.SetFontId(ctx->fonts.Find("OpenSans-ExtraBold"));
    text.DrawText(ctx, hebrew, 40.8, Color(255, 250, 250, 250), Rect(0, 0, 400, 80), 0, 1);
    const bool missing = ctx->missingGlyph;
    DrawSurface* record = ctx->target;
    DrawContext::Destroy(ctx);
    DrawSurface::Destroy(nullptr, record);
    cairo_surface_destroy(surface);
    return missing;
  };
  // Registered for a Latin title only the carried fonts serve, and the Hebrew letters have none.
  EXPECT_TRUE(drawTitle("Evening News"));
  EXPECT_FALSE(drawTitle(hebrew));
}

TEST(LogoImage, ReadsPngAndJpegAndRefusesWhatItCannotTrust)
{
  const std::string folder = vtrtest::MakeTempDir("logo");
  WritePng(folder + "/a.png", 30, 20, 0, 1, 0);
  WriteJpeg(folder + "/b.jpg", 17, 9, 0, 0, 255);
  LogoImage image;
  ASSERT_TRUE(image.Load(folder + "/a.png"));
  EXPECT_EQ(image.Width(), 30);
  EXPECT_EQ(image.Height(), 20);
  ASSERT_TRUE(image.Load(folder + "/b.jpg"));
  EXPECT_EQ(image.Width(), 17);
  EXPECT_EQ(image.Height(), 9);

  const std::string png = ReadFile(folder + "/a.png");
  const std::string jpeg = ReadFile(folder + "/b.jpg");
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    return folder + "/" + name;
  };
  // A PNG header claiming 100000 x 20 pixels is refused before anything is decoded.
  std::string huge = png;
  huge[16] = 0;
  huge[17] = 1;
  huge[18] = char(0x86);
  huge[19] = char(0xA0);
  // A file over the size limit is not even read.
  const std::string big = folder + "/big.png";
  {
    std::ofstream out(big, std::ios::binary);
    out << png;
  }
  fs::resize_file(big, static_cast<uintmax_t>(LogoImage::kMaxFileBytes) + 1);
  for (const std::string& path :
       {write("empty.png", ""), write("text.png", "not an image at all"), write("cut.png", png.substr(0, 40)),
        write("cut.jpg", jpeg.substr(0, jpeg.size() / 2)), write("huge.png", huge), big, folder + "/absent.png",
        folder})
  {
    EXPECT_FALSE(image.Load(path)) << path;
    EXPECT_EQ(image.Surface(), nullptr);
    EXPECT_EQ(image.Width(), 0);
  }
}

}  // namespace
