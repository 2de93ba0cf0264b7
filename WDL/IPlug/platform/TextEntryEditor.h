#pragma once
// The editing state of the in-window text entry: UTF-8 text, caret and selection, the control's
// character filter and maximum length (in characters). The window feeds it typed text and
// editing keys and draws it; it knows nothing of X.
//
// Threads: GUI thread.
#include <cstddef>
#include <string>

class TextEntryEditor {
 public:
  // Starts with text (cut to maxChars characters) with all of it selected. An empty filter
  // allows everything; otherwise filter lists the characters allowed (deny false) or refused
  // (deny true). maxChars <= 0 means no limit.
  void Reset(const std::string& text, int maxChars, const std::string& filter, bool deny);

  // Inserts typed UTF-8 text character by character in place of the selection; characters the
  // filter refuses and characters beyond the maximum length are dropped. Control characters are
  // ignored.
  void Insert(const std::string& typed);
  void Backspace();
  void Delete();
  // Caret moves; extend keeps the selection anchor (shift held).
  void Left(bool extend);
  void Right(bool extend);
  void Home(bool extend);
  void End(bool extend);
  void SelectAll();

  const std::string& Text() const { return mText; }
  size_t Caret() const { return mCaret; }        // byte offset
  size_t SelectionStart() const { return mCaret < mAnchor ? mCaret : mAnchor; }
  size_t SelectionEnd() const { return mCaret < mAnchor ? mAnchor : mCaret; }
  bool HasSelection() const { return mCaret != mAnchor; }
  // Whether one UTF-8 character passes the filter.
  bool Allows(const std::string& character) const;
  int CharacterCount() const;

 private:
  void DeleteSelection();
  size_t PrevBoundary(size_t pos) const;
  size_t NextBoundary(size_t pos) const;

  std::string mText;
  size_t mCaret = 0;
  size_t mAnchor = 0;
  int mMaxChars = 0;
  std::string mFilter;
  bool mDeny = false;
};
