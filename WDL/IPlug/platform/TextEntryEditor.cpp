/*
 * Edits a UTF-8 string through two byte offsets, the caret and the anchor, with the selection
 * being the span between them. Both offsets must stay on character boundaries, so moves and
 * deletions step over whole characters, while the length limit counts characters rather than
 * bytes. Insertion and the two delete keys share one routine for removing the selection, and each
 * edit leaves caret and anchor equal.
 */
#include "WDL/IPlug/platform/TextEntryEditor.h"

namespace {

// Bytes of the form 10xxxxxx continue a character, so counting the others counts characters: "aé"
// is three bytes but two characters.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int CountChars(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if (!IsContinuation(c)) ++n;
  return n;
}

}  // namespace

void TextEntryEditor::Reset(const std::string& text, int maxChars, const std::string& filter, bool deny) {
  mMaxChars = maxChars;
  mFilter = filter;
  mDeny = deny;
  mText.clear();
  int chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(c)) {
      // Tested only at a lead byte, so the last character kept still gets its continuation bytes:
      // "aéb" with a limit of 2 becomes "aé".
      if (maxChars > 0 && chars == maxChars) break;
      ++chars;
    }
    mText.push_back(static_cast<char>(c));
  }
  SelectAll();
}

int TextEntryEditor::CharacterCount() const { return CountChars(mText); }

bool TextEntryEditor::Allows(const std::string& ch) const {
  if (mFilter.empty()) return true;
  const bool found = mFilter.find(ch) != std::string::npos;
  return mDeny ? !found : found;
}

void TextEntryEditor::DeleteSelection() {
  if (!HasSelection()) return;
  const size_t a = SelectionStart(), b = SelectionEnd();
  mText.erase(a, b - a);
  mCaret = mAnchor = a;
}

void TextEntryEditor::Insert(const std::string& typed) {
  size_t i = 0;
  while (i < typed.size()) {
    size_t j = i + 1;
    while (j < typed.size() && IsContinuation(static_cast<unsigned char>(typed[j]))) ++j;
    const std::string ch = typed.substr(i, j - i);
    i = j;
    if (ch.size() == 1 && (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F)) continue;
    if (!Allows(ch)) continue;
    // Selected characters are about to be replaced, so they do not count towards the limit: with a
    // maximum of 4 and "bc" selected in "abcd", typing "x" passes (4 - 2 < 4) and gives "axd".
    const int selectedChars = HasSelection() ? CountChars(mText.substr(SelectionStart(), SelectionEnd() - SelectionStart())) : 0;
    if (mMaxChars > 0 && CountChars(mText) - selectedChars >= mMaxChars) continue;
    // Runs only once a character is accepted, so input that is refused entirely leaves the
    // selection in place.
    DeleteSelection();
    mText.insert(mCaret, ch);
    mCaret += ch.size();
    mAnchor = mCaret;
  }
}

size_t TextEntryEditor::PrevBoundary(size_t pos) const {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && IsContinuation(static_cast<unsigned char>(mText[pos]))) --pos;
  return pos;
}

size_t TextEntryEditor::NextBoundary(size_t pos) const {
  if (pos >= mText.size()) return mText.size();
  ++pos;
  while (pos < mText.size() && IsContinuation(static_cast<unsigned char>(mText[pos]))) ++pos;
  return pos;
}

void TextEntryEditor::Backspace() {
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  // At the start of the text p equals the caret and nothing is erased.
  const size_t p = PrevBoundary(mCaret);
  mText.erase(p, mCaret - p);
  mCaret = mAnchor = p;
}

void TextEntryEditor::Delete() {
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  const size_t n = NextBoundary(mCaret);
  mText.erase(mCaret, n - mCaret);
  mAnchor = mCaret;
}

void TextEntryEditor::Left(bool extend) {
  // A plain move with a selection collapses it to its left edge instead of stepping one character.
  if (!extend && HasSelection()) mCaret = SelectionStart();
  else mCaret = PrevBoundary(mCaret);
  if (!extend) mAnchor = mCaret;
}

void TextEntryEditor::Right(bool extend) {
  if (!extend && HasSelection()) mCaret = SelectionEnd();
  else mCaret = NextBoundary(mCaret);
  if (!extend) mAnchor = mCaret;
}

void TextEntryEditor::Home(bool extend) {
  mCaret = 0;
  if (!extend) mAnchor = mCaret;
}

void TextEntryEditor::End(bool extend) {
  mCaret = mText.size();
  if (!extend) mAnchor = mCaret;
}

void TextEntryEditor::SelectAll() {
  mAnchor = 0;
  mCaret = mText.size();
}
