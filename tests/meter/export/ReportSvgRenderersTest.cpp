// The SVG page as other programs draw it: the dynamics graph's zone colours must come out of
// every SVG renderer at any size, where the PNG export of the same page shows them. The SVG is
// drawn by rsvg-convert and by inkscape at three widths and probed along the dynamics band.
#include "meter/export/ExportTestSupport.h"

#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "meter/export/page/ReportPage.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;
namespace fs = std::filesystem;

// Runs argv without a shell, its output thrown away; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& argv)
{
  const pid_t pid = fork();
  if (pid < 0)
    return false;
  if (pid == 0)
  {
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (FILE* null = std::fopen("/dev/null", "w"))
    {
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OnPath(const std::string& program)
{
  return RunProgram({"sh", "-c", "command -v " + program});
}

using Rgb = std::array<int, 3>;

int Distance(const Rgb& a, const Rgb& b)
{
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Tone bursts whose share of the time falls section by section: the dynamics (peak to
// short-term loudness) grow from about 5 to 18.5 dB, so that the dynamics band passes through every zone
// (grey, red, orange, yellow, green, blue, purple at the thresholds the test sets).
vtrtest::Signal RisingDynamics()
{
  vtrtest::Signal s(kRate, 2);
  const double shares[] = {0.35, 0.174, 0.11, 0.069, 0.044, 0.0275, 0.0155};
  for (double share : shares)
    for (int period = 0; period < 20; ++period)
    {
      const size_t on = static_cast<size_t>(0.4 * share * kRate);
      vtrtest::AppendBurst(s, 1000.0, -6.0, on);
      vtrtest::AppendSilence(s, 0.4 - static_cast<double>(on) / kRate);
    }
  return s;
}

class ReportSvgRenderers : public ExportFixture
{
};

TEST_F(ReportSvgRenderers, EveryZoneColourOfTheDynamicsGraphAtThreeSizesInTwoRenderers)
{
  struct Renderer
  {
    const char* name;
    std::vector<std::string> (*command)(const std::string& svg, const std::string& png, int width);
  };
  const Renderer renderers[] = {
      {"rsvg-convert",
       [](const std::string& svg, const std::string& png, int width) {
         return std::vector<std::string>{"rsvg-convert", "-w", std::to_string(width), "-o", png, svg};
       }},
      {"inkscape",
       [](const std::string& svg, const std::string& png, int width) {
         return std::vector<std::string>{"inkscape", svg, "--export-type=png", "--export-filename=" + png,
                                         "--export-width=" + std::to_string(width)};
       }},
  };
  for (const Renderer& r : renderers)
  {
    if (!OnPath(r.name))
      GTEST_SKIP() << r.name << " is not installed (scripts/debian-packages.txt lists its package)";
  }

  // The zones 2 dB apart from grey at 6 to blue at 16 (purple from 18), so that the band passes
  // through all seven.
  const std::pair<int, double> zones[] = {{PlrColorThresholdGray, 6},   {PlrColorThresholdRed, 8},
                                          {PlrColorThresholdOrange, 10}, {PlrColorThresholdYellow, 12},
                                          {PlrColorThresholdGreen, 14},  {PlrColorThresholdBlue, 16}};
  for (const auto& [index, value] : zones)
    SetParam(index, value);
  Feed(*meter, RisingDynamics());
  SetParam(ExportContent, 2);  // the dynamics graph alone
  SetParam(ExportResolutionIndex, 7);  // 3840 x 2160
  const std::string png = Export(kExportPng);
  ASSERT_FALSE(png.empty());
  const std::string svg = Export(kExportSvg);
  ASSERT_FALSE(svg.empty());
  fs::copy_file(png, std::string(VTR_BINARY_DIR) + "/report_dynamics.png", fs::copy_options::overwrite_existing);
  fs::copy_file(svg, std::string(VTR_BINARY_DIR) + "/report_dynamics.svg", fs::copy_options::overwrite_existing);

  Pixels page(png);
  ASSERT_TRUE(page.Ok());
  ASSERT_EQ(page.W(), 3840);
  const ReportPageLayout layout = MakeReportPageLayout(3840, 2160, 3840, 2);
  ASSERT_EQ(layout.graphs.size(), 1u);
  const Rect area = layout.graphs[0].area;
  const double unit = 2160.0 / 1080.0;  // pixels per page unit
  // Probes on the band's middle line (the band spans it wherever the dynamics are above 0), in
  // the middle of each section of the signal.
  const double y = std::floor((area.T + area.B) / 2) + 1.5;
  std::vector<double> xs;
  for (int section = 0; section < 7; ++section)
    xs.push_back(area.L + area.W() * (section + 0.5) / 7.0);

  // The PNG export shows a different zone colour in every section: the probes are what the
  // renderers have to match.
  std::vector<Rgb> expected;
  for (double x : xs)
    expected.push_back(page.MeanAround(static_cast<int>(x * unit), static_cast<int>(y * unit)));
  const Rgb background = page.MeanAround(static_cast<int>((area.L + 3) * unit), static_cast<int>((area.T + 3) * unit));
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_GT(Distance(expected[i], background), 30) << "PNG section " << i << " shows no band";
    if (i > 0)
    {
      EXPECT_GT(Distance(expected[i], expected[i - 1]), 12) << "PNG sections " << i - 1 << " and " << i;
    }
  }

  for (const Renderer& r : renderers)
    for (int width : {1067, 1920, 3840})
    {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(width) + " px");
      const std::string out = folder + "/" + r.name + "_" + std::to_string(width) + ".png";
      ASSERT_TRUE(RunProgram(r.command(svg, out, width)));
      fs::copy_file(out, std::string(VTR_BINARY_DIR) + "/report_dynamics_" + r.name + "_" + std::to_string(width) + ".png",
                    fs::copy_options::overwrite_existing);
      Pixels drawn(out);
      ASSERT_TRUE(drawn.Ok());
      ASSERT_EQ(drawn.W(), width);
      const double k = width / 3840.0 * unit;
      for (size_t i = 0; i < xs.size(); ++i)
      {
        const Rgb c = drawn.MeanAround(static_cast<int>(xs[i] * k), static_cast<int>(y * k));
        EXPECT_LE(Distance(c, expected[i]), 24)
            << "section " << i << ": " << c[0] << "," << c[1] << "," << c[2] << " where the PNG has "
            << expected[i][0] << "," << expected[i][1] << "," << expected[i][2];
      }
    }
}

}  // namespace
