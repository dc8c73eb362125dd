/*
 * Interprets the <...> tags inside GUI text and breaks text into lines. A tag object serves two
 * paths: Apply acts on the pen, colour or style while text is drawn or measured, and Layout acts
 * on a TextWrapper while lines are being found. The wrapper steps through the text, remembers
 * which colour, bold and italics tags are open, and hands each finished line to a callback as a
 * string that carries its own tags. The registry, the bold count, the tab flag and the height
 * limit are single shared values, and tags must be registered before text that uses them is
 * handled.
 */
#include "gui/MarkupTags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "foundation/Utf8.h"
#include "gui/GuiRenderer.h"
#include "gui/IconAtlas.h"
#include "render/ImmediateDraw.h"

namespace {

std::map<std::string, Tag*>& Registry() {
  static std::map<std::string, Tag*> registry;
  return registry;
}

bool& TabFlag() {
  static bool flag = false;
  return flag;
}

char& LastLineBreak() {
  static char c = 0;
  return c;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool IsRenderPass(TagContext& c) { return c.pass && c.pass->IsRender(); }

void GrowBoundary(float* r, float x0, float y0, float x1, float y1) {
  // Four zeros mark a boundary with nothing in it yet. The first box is copied whole, because a
  // union with the zeros would stretch it to the origin.
  if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) {
    r[0] = x0;
    r[1] = y0;
    r[2] = x1;
    r[3] = y1;
    return;
  }
  r[0] = std::min(r[0], x0);
  r[1] = std::min(r[1], y0);
  r[2] = std::max(r[2], x1);
  r[3] = std::max(r[3], y1);
}

// Index 0 colour, 1 bold, 2 italics.
void RememberOpenTag(TextWrapper& w, int kind, int start, int end, bool on) {
  w.openNow[kind] = on ? std::string(w.text + start, w.text + end + 1) : std::string();
}

}  // namespace

// Counts the styles pushed by bold tags, so a closing tag without an opening one does not pop a
// style pushed elsewhere.
int& BoldPushes() {
  static int pushes = 0;
  return pushes;
}

// ---- tags ----

void Tag::Layout(TextWrapper& w, int, int) { w.measuredX += w.size; }

void TagBold::Apply(TagContext& c) {
  const bool on = c.length > 1 && c.tag[1] == '1';
  const bool render = IsRenderPass(c);
  // Text already gathered goes out in the old style before the style changes; a new batch is
  // opened at the end.
  if (render) FlushGuiText();
  if (on) {
    PushTextStyle(GetCurrentTextStyle());
    ++BoldPushes();
  } else if (BoldPushes() > 0) {
    PopTextStyle();
    --BoldPushes();
  }
  GetGuiTextState().bold = on;
  if (render) BeginGuiTextQuads();
}

void TagBold::Layout(TextWrapper& w, int start, int end) {
  RememberOpenTag(w, 1, start, end, end - start > 2 && w.text[start + 2] == '1');
}

void TagItalics::Apply(TagContext& c) {
  if (c.length > 1) GetGuiTextState().italics = c.tag[1] == '1';
}

void TagItalics::Layout(TextWrapper& w, int start, int end) {
  RememberOpenTag(w, 2, start, end, end - start > 2 && w.text[start + 2] == '1');
}

void TagColour::Apply(TagContext& c) {
  if (!IsRenderPass(c)) return;
  const int digits = c.length - 1;
  const char* d = c.tag + 1;
  if (digits == 0) {
    PopTextColour();
    return;
  }
  if (digits != 3 && digits != 4) return;
  const DWORD current = ImmGetColour();
  PushTextColour();
  DWORD alpha = current & 0xFF000000u;
  if (digits == 4) {
    // Four digits put alpha first, and three keep the current alpha. Times 17 repeats the digit: 8
    // becomes 136, or 0x88, and F becomes 255.
    alpha = (DWORD)(HexDigit(d[0]) * 17) << 24;
    ++d;
  }
  ImmColour(alpha | ((DWORD)(HexDigit(d[0]) * 17) << 16) | ((DWORD)(HexDigit(d[1]) * 17) << 8) |
            (DWORD)(HexDigit(d[2]) * 17));
}

void TagColour::Layout(TextWrapper& w, int start, int end) { RememberOpenTag(w, 0, start, end, end - start > 2); }

void TagIcon::Apply(TagContext& c) {
  int n = -1, ignoredA = 0, ignoredB = 0;
  std::sscanf(c.tag + 1, "%d!%d,%d", &n, &ignoredA, &ignoredB);
  float width = 32, extra = 0, offset = 0;
  GetIconMetrics(&width, &extra, &offset, c);
  // Read after GetIconMetrics, which may move the pen itself: for TagIconSml a pen at 100 goes
  // back to 93, the icon is drawn at 96, and the pen ends at 121 unless KeepsPen holds it at 93.
  const float penX = *c.penX;
  if (float* r = c.pass ? c.pass->GetBoundary() : nullptr) GrowBoundary(r, penX, *c.penY, penX + width, *c.penY + width);
  // A number outside 0 to 1023, or none at all, draws nothing but still takes its width.
  if (IsRenderPass(c) && n >= 0 && n <= 1023) {
    FlushGuiText();
    const DWORD colour = ImmGetColour();
    // Centred on the line: the pen is on the baseline, the line's middle
    // lies the baseline offset above it.
    const float middle = *c.penY - (float)(int)c.pass->style.GetBaselineOffset();
    DrawInlineIcon(c, n, penX + 3, middle - width / 2 + offset, width);
    ImmColour(colour);
    ImmEnable(kImmTexturing);
    BeginGuiTextQuads();
  }
  *c.penX = KeepsPen() ? penX : penX + width + extra;
}

void TagIcon::DrawInlineIcon(TagContext&, int icon, float x, float y, float size) { DrawIcon(icon, x, y, size, size); }

void TagIconSml::GetIconMetrics(float* width, float* extra, float* offset, TagContext& c) {
  *width = 26;
  *extra = 2;
  *offset = 3;
  *c.penX -= 7;
}

void TagIconMini::GetIconMetrics(float* width, float* extra, float* offset, TagContext& c) {
  *width = 24;
  *extra = 0;
  *offset = 2;
  *c.penX -= 2;
}

void TagSymbol::Apply(TagContext& c) {
  const int n = std::atoi(c.tag + 1);
  if (n < 0 || n > 5 || !c.pass) return;
  const float size = c.pass->size;
  if (float* r = c.pass->GetBoundary()) {
    GrowBoundary(r, *c.penX, *c.penY, *c.penX + size, *c.penY + size);
    *c.penX += size;
    return;
  }
  const CFntFont* font = GetCurrentFont();
  FntSymbol sym;
  if (font) sym = font->Symbol(n);
  if (IsRenderPass(c)) {
    FlushGuiText();
    BeginGuiTextQuads();
    const float a = n == 5 ? *c.penX + 6 : *c.penX + 1;
    const float b = n == 5 ? *c.penY - 7 : *c.penY + 1;
    const float x0 = a + sym.bx0 * size, x1 = a + sym.bx1 * size;
    const float y0 = b - sym.by0 * size, y1 = b - sym.by1 * size;
    ImmTexCoord2f(sym.tu0, sym.tv1);
    ImmVertex2f(x0, y0);
    ImmTexCoord2f(sym.tu1, sym.tv1);
    ImmVertex2f(x1, y0);
    ImmTexCoord2f(sym.tu1, sym.tv0);
    ImmVertex2f(x1, y1);
    ImmTexCoord2f(sym.tu0, sym.tv0);
    ImmVertex2f(x0, y1);
    FlushGuiText();
    BeginGuiTextQuads();
  }
  *c.penX += (sym.bx1 + sym.bx0) * size;
}

namespace {
size_t SegmentLength(const char* s) { return std::strcspn(s, "\t\n\r\b"); }
}  // namespace

void TagRightAlign::Apply(TagContext& c) {
  if (!c.pass) return;
  const size_t n = SegmentLength(c.pass->cur);
  const std::string segment(c.pass->cur, n);
  // The segment is copied before `cur` moves past it, so the normal drawing does not meet the same
  // characters again.
  c.pass->cur += n;
  c.pass->consumed += (int)n;
  if (IsRenderPass(c) || c.pass->GetBoundary()) DrawTextRightRaw(segment.c_str(), *c.penX, *c.penY, c.pass->style);
}

void TagRightAlign::Layout(TextWrapper& w, int, int end) {
  const size_t n = SegmentLength(w.text + end + 1);
  // All but the segment's last character are skipped; that one is measured.
  if (n > 1) w.scan = end + 1 + (int)n - 1;
}

// The number is a total, not an addition: with 1 line already emitted, 3 adds two empty ones. The
// next line then starts after the tag.
void TagLineSpaces::Layout(TextWrapper& w, int start, int end) {
  const int n = std::atoi(w.text + start + 2);
  while (w.linesEmitted < n && !w.stop) w.EmitEmptyLine();
  w.lineStartOffset = end + 1;
}

// ---- registry ----

Tag* FindTag(const std::string& tagText) {
  if (tagText.empty()) return nullptr;
  auto& r = Registry();
  // The first character is tried alone, so "#F00" finds the tag with code "#"; the whole text is
  // looked up only when that fails.
  auto it = r.find(tagText.substr(0, 1));
  if (it != r.end()) return it->second;
  it = r.find(tagText);
  return it != r.end() ? it->second : nullptr;
}

void RegisterTag(Tag* tag) {
  auto& r = Registry();
  const std::string code = tag->GetCode();
  auto it = r.find(code);
  if (it != r.end()) {
    // The registry owns its tags: a replaced one is deleted, so a pointer to it from FindTag must
    // not be kept, but registering the same object again must not delete it.
    if (it->second != tag) delete it->second;
    it->second = tag;
  } else {
    r[code] = tag;
  }
}

void RegisterMarkupTags() {
  RegisterTag(new TagBold);
  RegisterTag(new TagItalics);
  RegisterTag(new TagColour);
  RegisterTag(new TagIcon);
  RegisterTag(new TagIconSml);
  RegisterTag(new TagIconMini);
  RegisterTag(new TagSymbol);
  RegisterTag(new TagRightAlign);
  RegisterTag(new TagLineSpaces);
}

void ClearTagRegistry() {
  for (auto& [code, tag] : Registry()) delete tag;
  Registry().clear();
}

// Keeps the upper four bits of each byte, alpha first: 0xFF8040C0 gives "<#F84C>", which TagColour
// turns back into 0xFF8844CC.
std::string MakeColourTag(DWORD argb) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "<#";
  for (int shift : {28, 20, 12, 4}) s += kHex[(argb >> shift) & 0xF];
  return s + ">";
}
std::string MakeIconTag(int n) { return "<$" + std::to_string(n) + ">"; }
std::string MakeIconSmlTag(int n) { return "<&" + std::to_string(n) + ">"; }
std::string MakeIconMiniTag(int n) { return "<*" + std::to_string(n) + ">"; }
std::string MakeSymbolTag(int n) { return "<@" + std::to_string(n) + ">"; }

// ---- word wrap ----

float& WrapHeightLimit() {
  static float limit = -1.0f;
  return limit;
}

TextWrapper::TextWrapper(const char* t, float x, float y, const CTextStyle& st, float w, WrapLineCallback cb,
                         void* u)
    : TextBase(t, x, y, st), width(w), callback(cb), user(u) {
  length = (int)std::strlen(text);
  // A line is a little more than the size, so descenders clear the next line.
  lineHeight = (float)(int)(size * 1.2f);
  advance = lineHeight;
  rightEdge = x + w;
  // Worked out at construction, so the height limit has to be set before the wrapper is made.
  limitY = y + WrapHeightLimit();
  lineX = x;
  lineY = y;
  measuredX = x;
}

TextWrapper::~TextWrapper() = default;

void TextWrapper::Run() {
  while (!stop && scan < length) Step();
  // Text after the last break is emitted here; a text ending in a line break leaves nothing over
  // and gets no extra empty line.
  if (!stop && lineStartOffset < length) {
    lineEnd = length;
    EmitLine();
  }
}

void TextWrapper::EmitEmptyLine() {
  if (callback) callback(std::string(), lineX, lineY, style, user);
  ++linesEmitted;
  lineY += advance;
  if (WrapHeightLimit() > 0 && lineY > limitY) stop = true;
}

void TextWrapper::EmitLine() {
  std::string line(text + lineStartOffset, text + std::max(lineEnd, lineStartOffset));
  static const char* const kClosing[3] = {"<#>", "<b0>", "<i0>"};
  std::string front;
  for (int k = 0; k < 3; ++k) {
    // A line that ends inside open tags is closed, and the next one opens them again: "<b1>one
    // two" broken at the space gives "<b1>one<b0>" and "<b1>two<b0>".
    if (!openNow[k].empty()) line += kClosing[k];
    front += openAtStart[k];
    openAtStart[k] = openNow[k];
  }
  line = front + line;
  if (TabFlag()) line = tabPrefix + line;
  if (callback) callback(line, lineX, lineY, style, user);
  ++linesEmitted;
}

void TextWrapper::NextLine() {
  lineY += advance;
  if (TabFlag()) {
    // A wrapped line keeps the indent of its tabs, each four times the text size; a line break in
    // the text clears it below.
    measuredX = posX + tabs * size * 4 + carriedWidth;
    tabPrefix.assign((size_t)tabs, '\t');
  } else {
    measuredX = posX + carriedWidth;
    tabs = 0;
  }
  if (newline) {
    TabFlag() = false;
    tabPrefix.clear();
    tabs = 0;
    newline = false;
    measuredX = posX + carriedWidth;
  }
  if (WrapHeightLimit() > 0 && lineY > limitY) {
    stop = true;
    return;
  }
  advance = lineHeight;
  lineStartOffset = nextLineStart;
  // Only moves forward: the characters of a word carried over were already measured and are in
  // carriedWidth.
  if (scan < nextLineStart) scan = nextLineStart;
  lastBreak = -1;
  wordStart = -1;
  inWord = true;
  carriedWidth = 0;
  lineEnd = -1;
}

void TextWrapper::Step() {
  const char c = text[scan];
  if (c == '\n' || c == '\r') {
    LastLineBreak() = c;
    lineEnd = scan;
    nextLineStart = scan + 1;
    // A carriage return advances by half a line: at size 16 the line height is 19 and this gives
    // 9.
    advance = c == '\n' ? lineHeight : (float)(int)(lineHeight / 2);
    newline = true;
    ++scan;
    EmitLine();
    NextLine();
    lineHasGlyph = false;
    return;
  }
  if (c == '<') {
    const char* close = std::strchr(text + scan + 1, '>');
    // A '<' with no '>' after it stays in the line as text but adds no width.
    if (!close) {
      ++scan;
      return;
    }
    const int start = scan, end = (int)(close - text);
    // Moved on before Layout runs, since a tag such as TagRightAlign may push it further.
    scan = end + 1;
    if (Tag* tag = FindTag(std::string(text + start + 1, close))) tag->Layout(*this, start, end);
    inWord = false;
    return;
  }
  const int charStart = scan;
  const char* p = text + scan;
  uint32_t code = Utf8DecodeNext(p);
  // The decoder did not advance, so the scan ends here; otherwise Run would loop forever.
  if (p == text + scan) {
    scan = length;
    return;
  }
  scan = (int)(p - text);
  const bool space = code == ' ' || code == '\t';
  const CFntFont* font = GetCurrentFont();
  static const FntGlyph kMissing;
  const FntGlyph& g = font ? font->FindGlyph(code == ' ' || code == '\t' ? 't' : (int32_t)code) : kMissing;
  const float adv = g.advance * size;
  const float oldX = measuredX, newX = oldX + adv;
  if (newX <= rightEdge || !lineHasGlyph) {
    // Within the line, or the first character of a line, which always stays.
    lineHasGlyph = true;
    if (space) {
      wordStart = -1;
      lastBreak = charStart;
      if (code == '\t') {
        ++tabs;
        measuredX = posX + tabs * size * 4;
        TabFlag() = true;
      } else {
        measuredX = newX;
      }
    } else {
      if (wordStart < 0) {
        wordStart = charStart;
        wordStartX = oldX;
      }
      measuredX = newX;
    }
    return;
  }
  bool continuesWord = false;
  if (space) {
    lineEnd = charStart;
    nextLineStart = scan;
    carriedWidth = 0;
  } else if (wordStart >= 0 && wordStartX > lineX + 0.001f) {
    // The word moves whole to the next line.
    lineEnd = wordStart;
    nextLineStart = wordStart;
    // With the margin at 0, a word begun at 80 and now reaching 104 carries 24 to the next line.
    carriedWidth = newX - wordStartX;
    continuesWord = true;
  } else {
    // A word wider than the line is broken here; or a word begins here.
    lineEnd = charStart;
    nextLineStart = charStart;
    carriedWidth = adv;
    continuesWord = true;
  }
  // EmitLine must come first, as NextLine resets the offsets it reads.
  EmitLine();
  NextLine();
  lineHasGlyph = continuesWord;
  if (continuesWord) {
    wordStart = lineStartOffset;
    wordStartX = posX;
  }
}

void WrapText(const char* text, float x, float y, const CTextStyle& style, float width, WrapLineCallback callback,
              void* user) {
  CTextStyle s = style;
  s.ResolveSize();
  if (s.effectiveSize < 0 || !text) return;
  TextWrapper wrapper(text, x, y, s, width, callback, user);
  wrapper.Run();
}

namespace {
void DrawWrappedLine(const std::string& line, float x, float y, const CTextStyle& style, void*) {
  if (!line.empty()) DrawTextBlock(line.c_str(), x, y, style);
}
}  // namespace

void DrawWrappedText(const char* text, float x, float y, const CTextStyle& style, float width) {
  WrapText(text, (float)(int)x + 0.5f, (float)(int)y + 0.5f, style, width, DrawWrappedLine);
}

void DrawWrappedTextClipped(const char* text, float x, float y, const CTextStyle& style, float width, float height) {
  // The limit is shared, so it is set back afterwards, or later texts would be cut too. A line
  // starting within the limit is still emitted: a height of 40 with a line height of 19 gives
  // three lines, at 0, 19 and 38.
  WrapHeightLimit() = height;
  DrawWrappedText(text, x, y, style, width);
  WrapHeightLimit() = -1.0f;
}

void DrawWrappedGuiText(float x, float y, DWORD colour, const char* text) {
  ImmColour(colour);
  // The width is so large that lines break in practice only at the breaks in the text.
  DrawWrappedText(text, x, y, CTextStyle(kDistanceFont, -1.0f), 100000.0f);
}
