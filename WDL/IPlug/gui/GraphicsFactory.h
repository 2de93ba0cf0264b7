#pragma once
// The graphics object of a deliverable. Each deliverable links exactly one definition: the
// window-less one (command-line tool, tests) or the window layer's (program, plug-ins).
class IGraphics;
class IPlugBase;

// A new graphics object for plug (may be null in tests); the caller owns it and normally hands
// it to IPlugBase::SetGUI. Constructing thread.
IGraphics* MakeGraphics(IPlugBase* plug);
