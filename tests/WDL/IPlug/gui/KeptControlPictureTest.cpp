// A control's kept picture is recorded again exactly when something its draw shows changed:
// the control's own state, its rect, its greying; and painted from the kept layer otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "WDL/IPlug/gui/KeptControlPicture.h"
#include "kit/DrawTestCanvas.h"

namespace
{

class Dot : public IControl
{
public:
  Dot() : IControl(Rect(0, 0, 30, 30), -1) {}
  void Draw(IGraphics*) override {}
};

}  // namespace

TEST(KeptControlPicture, RecordsAgainOnlyWhenWhatItShowsChanged)
{
  drawtest::Canvas canvas(30, 30);
  DrawContext& ctx = *canvas.context;
  Dot dot;
  KeptControlPicture picture;
  int recordings = 0;
  double shade = 0.5;
  auto draw = [&](std::vector<double> own) {
    picture.Draw(dot, ctx, std::move(own), [&] {
      ++recordings;
      ctx.NewPath();
      ctx.Arc(15, 15, 10, 0, 6.2831853);
      ctx.SetSourceRGBA(shade, shade, shade, 1);
      ctx.Fill();
    });
  };

  draw({0.25});
  EXPECT_EQ(recordings, 1);
  draw({0.25});
  EXPECT_EQ(recordings, 1) << "nothing changed";
  EXPECT_GT(canvas.At(15, 15).a, 0) << "the kept picture is painted";

  struct Change
  {
    const char* what;
    std::function<void()> apply;
    std::vector<double> own;
  };
  const Change changes[] = {
      {"own state", [] {}, {0.5}},
      {"rect", [&] { dot.SetDrawRect(Rect(1, 0, 30, 30)); }, {0.5}},
      {"greyed", [&] { dot.SetGrayed(true); }, {0.5}},
  };
  for (const Change& c : changes)
  {
    const int before = recordings;
    c.apply();
    draw(c.own);
    EXPECT_EQ(recordings, before + 1) << c.what;
    draw(c.own);
    EXPECT_EQ(recordings, before + 1) << c.what << ", drawn once more unchanged";
  }

  // Recorded under another scale: drawn anew.
  ctx.Save();
  ctx.Scale(2, 2);
  const int before = recordings;
  draw({0.5});
  EXPECT_EQ(recordings, before + 1);
  ctx.Restore();

  // Dropped: recorded again at the next draw.
  picture.Drop();
  draw({0.5});
  EXPECT_EQ(recordings, before + 2);
}
