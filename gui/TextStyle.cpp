/*
 * Walks a line of marked-up text and turns its glyphs into quads, a growing rectangle or just pen
 * advances, depending on the pass class. DrawTextBlock and MeasureText resolve the style's size,
 * build a pass and call Run, which loops Step between Begin and End. Step hands tags to the
 * registry and takes the font from the top of the shared style stack, so a style pushed by a tag
 * counts from the next letter. A pass notes the stack levels when built and unwinds to them when
 * destroyed, so nested passes must end in reverse order.
 */
#include "gui/TextStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/Utf8.h"
#include "gui/DrawnLog.h"
#include "gui/GuiRenderer.h"
#include "gui/MarkupTags.h"
#include "render/ImmediateDraw.h"

namespace {

// depth is the index of the top entry, -1 when empty. The font is looked up once, at the push,
// rather than for each glyph.
struct StyleStack {
  CTextStyle entries[kTextStyleDepth];
  CFntFont* fonts[kTextStyleDepth] = {};
  int depth = -1;
  int overflow = 0;  // pushes not stored, still to be popped
};

StyleStack& Styles() {
  static StyleStack stack;
  return stack;
}

struct ColourStack {
  DWORD colours[kTextColourDepth] = {};
  int count = 0;
  int overflow = 0;
};

ColourStack& Colours() {
  static ColourStack stack;
  return stack;
}

const CTextStyle kEmptyStyle;

CFntFont* FontOf(int index) { return GetGuiRenderer() ? GetGuiRenderer()->GetFont(index) : nullptr; }

}  // namespace

// ---- styles ----

CTextStyle::CTextStyle(int fontIndex, float pixelSize, bool keep) : font(fontIndex), size(pixelSize) {
  flags = GetFontFlags(fontIndex);
  // Only fonts 0 to 9 without flag 4 are swapped. A positive pixelSize survives the swap;
  // otherwise the substitute's row supplies the size.
  if (!keep && GuiTextScale() != 1.0f && fontIndex >= 0 && fontIndex <= 9 && !(flags & 4)) {
    float rowSize;
    font = GetFontSubstitute(fontIndex, &rowSize);
    size = pixelSize > 0 ? pixelSize : rowSize;
    flags = GetFontFlags(font);
  }
}

float CTextStyle::GetSize() const {
  if (size > 0) return size;
  const CFntFont* f = FontOf(font);
  return f && f->NativeSize() > 0 ? (float)f->NativeSize() : (float)GetFontSize(font);
}

float CTextStyle::GetLineHeight() const { return size > 0 ? size : (float)GetFontRow(font).lineHeight; }

float CTextStyle::GetBaselineOffset() const { return size > 0 ? size * 0.25f : (float)GetFontRow(font).baselineOffset; }

void PushTextStyle(const CTextStyle& style) {
  StyleStack& s = Styles();
  if (s.depth + 1 >= kTextStyleDepth) {
    ++s.overflow;
    return;
  }
  ++s.depth;
  s.entries[s.depth] = style;
  s.fonts[s.depth] = FontOf(style.font);
}

void PopTextStyle() {
  StyleStack& s = Styles();
  // Pushes that found the stack full are the newest, so they are popped first and leave the stored
  // entries alone.
  if (s.overflow > 0) {
    --s.overflow;
    return;
  }
  if (s.depth >= 0) {
    s.entries[s.depth] = CTextStyle();
    s.fonts[s.depth] = nullptr;
    --s.depth;
  }
}

const CTextStyle& GetCurrentTextStyle() {
  const StyleStack& s = Styles();
  return s.depth >= 0 ? s.entries[s.depth] : kEmptyStyle;
}

CFntFont* GetCurrentFont() {
  const StyleStack& s = Styles();
  return s.depth >= 0 ? s.fonts[s.depth] : nullptr;
}

int GetTextStyleDepth() { return Styles().depth; }

// Keeps counting past the stack's limit: twelve stored and two unstored pushes give 11 + 1 + 2 =
// 14.
int GetTextStyleLevel() { return Styles().depth + 1 + Styles().overflow; }

void PushTextColour() {
  ColourStack& c = Colours();
  if (c.count >= kTextColourDepth) {
    ++c.overflow;
    return;
  }
  c.colours[c.count++] = ImmGetColour();
}

void PopTextColour() {
  ColourStack& c = Colours();
  if (c.overflow > 0) {
    --c.overflow;
    return;
  }
  if (c.count > 0) ImmColour(c.colours[--c.count]);
}

void ResetTextColours() {
  Colours().count = 0;
  Colours().overflow = 0;
}

int GetTextColourCount() { return Colours().count; }

int GetTextColourLevel() { return Colours().count + Colours().overflow; }

// ---- passes ----

TextBase::TextBase(const char* t, float x, float y, const CTextStyle& st)
    : text(t ? t : ""),
      posX(x),
      posY(y),
      style(st),
      size(st.effectiveSize),
      cur(text),
      start(text),
      m_styleLevel(GetTextStyleLevel()),
      m_colourLevel(GetTextColourLevel()),
      m_boldPushes(BoldPushes()),
      m_bold(GetGuiTextState().bold),
      m_italics(GetGuiTextState().italics) {
  // The levels were read in the initialisers, before this push, so the destructor pops this style
  // too. size comes from effectiveSize, so ResolveSize must have run on the style.
  PushTextStyle(style);
}

TextBase::~TextBase() {
  // Its own style and whatever an unclosed bold tag pushed; colours an
  // unclosed colour tag pushed give back the colour they replaced.
  while (GetTextStyleLevel() > m_styleLevel) PopTextStyle();
  while (GetTextColourLevel() > m_colourLevel) PopTextColour();
  BoldPushes() = m_boldPushes;
  GetGuiTextState().bold = m_bold;
  GetGuiTextState().italics = m_italics;
}

void TextBase::OnFirstGlyph(const FntGlyph& glyph, float* pen) {
  if (!lineStart) return;
  // Step adds size * bx0 back when it places the quad, so the first glyph's left edge lands on the
  // starting x: at size 20 and bx0 0.1 the pen moves 2 left.
  pen[0] -= size * glyph.bx0;
  lineStart = false;
}

TextBlock::TextBlock(const char* t, float x, float y, const CTextStyle& st)
    : TextBase(t, x, y, st), penX(x), penY(y) {}

TextBlock::~TextBlock() = default;

void TextBlock::Run() {
  Begin();
  while (*cur) Step();
  End();
}

void TextBlock::Step() {
  const char c = *cur;
  if (c == 8) {
    ++cur;
    ++consumed;
    return;
  }
  if (c == 9) {
    ++cur;
    ++consumed;
    ++tabCount;
    // Tab stops count from the start of the text, not from the pen: at size 16 the second tab goes
    // to posX + 128.
    penX = posX + tabCount * size * 4;
    return;
  }
  if (c == '<' && !(style.flags & kTextPlain)) {
    const char* close = std::strchr(cur + 1, '>');
    if (!close) {
      ++cur;
      ++consumed;
      return;
    }
    const std::string inner(cur + 1, close);
    const char* after = close + 1;
    consumed += (int)(after - cur);
    // The pass moves beyond the tag before Apply runs; an unknown tag is skipped and draws
    // nothing.
    cur = after;
    if (Tag* tag = FindTag(inner)) {
      TagContext ctx{this, inner.c_str(), (int)inner.size(), &penX, &penY};
      tag->Apply(ctx);
    }
    return;
  }
  const char* before = cur;
  uint32_t code = Utf8DecodeNext(cur);
  if (cur == before) {
    // A sequence cut short by the end: nothing more to read.
    cur = before + std::strlen(before);
    return;
  }
  consumed += (int)(cur - before);
  const bool isSpace = code == 32;
  // A space takes the advance of the letter 't'; isSpace keeps the render pass from drawing that
  // letter.
  if (isSpace) code = 't';
  const CFntFont* font = GetCurrentFont();
  static const FntGlyph kMissing;
  const FntGlyph& g = font ? font->FindGlyph((int32_t)code) : kMissing;
  float pen[2] = {penX, penY};
  OnFirstGlyph(g, pen);
  penX = pen[0];
  const float x0 = penX + size * g.bx0, y0 = penY - size * g.by0;
  const float x1 = penX + size * g.bx1, y1 = penY - size * g.by1;
  EmitGlyph(g, pen, x0, y0, x1, y1, isSpace);
  penX += g.advance * size;
}

void TextBlockRender::Begin() {
  GuiTextState& s = GetGuiTextState();
  // Only the outermost render pass sets up and flushes the quads; one started inside it adds to
  // the same batch. The origin is kept for rotation, as the pen moves on.
  m_outermost = s.renderNesting++ == 0;
  m_originX = penX;
  m_originY = penY;
  if (!m_outermost) return;
  ImmEnable(kImmTexturing);
  ImmPushMatrix();
  BeginGuiTextQuads();
}

void TextBlockRender::End() {
  GuiTextState& s = GetGuiTextState();
  --s.renderNesting;
  if (!m_outermost) return;
  FlushGuiText();
  ImmPopMatrix();
  ImmDisable(kImmTexturing);
}

void TextBlockRender::EmitGlyph(const FntGlyph& g, const float* pen, float x0, float y0, float x1, float y1,
                                bool isSpace) {
  if (isSpace) return;
  GuiTextState& state = GetGuiTextState();
  ++state.glyphsDrawn;
  float s0 = 0, s1 = 0;
  if (state.italics) {
    // Sheared by a third of the height above the italics base line.
    const float b = pen[1] - size / 9;
    // With size 18 and the pen at y 100, b is 98: a bottom edge at 101 shifts by -1 and a top edge
    // at 86 by 4.
    s0 = (b - y0) / 3;
    s1 = (b - y1) / 3;
  }
  const float corners[4][4] = {{x0 + s0, y0, g.tu0, g.tv1},
                               {x1 + s0, y0, g.tu1, g.tv1},
                               {x1 + s1, y1, g.tu1, g.tv0},
                               {x0 + s1, y1, g.tu0, g.tv0}};
  const float angle = style.rotation * 3.14159265f / 180.0f;
  const float ca = std::cos(angle), sa = std::sin(angle);
  for (const auto& c : corners) {
    float x = c[0], y = c[1];
    if (style.rotation != 0) {
      // Turned about the start of the text, clockwise on screen.
      const float dx = x - m_originX, dy = y - m_originY;
      x = m_originX + dx * ca - dy * sa;
      y = m_originY + dx * sa + dy * ca;
    }
    ImmTexCoord2f(c[2], c[3]);
    ImmVertex2f(x, y);
    // The entry is reached by index because the log is a vector, whose items can move when another
    // text is appended.
    if (std::vector<DrawnItem>* log = DrawnLog(); log && logIndex >= 0 && logIndex < static_cast<int>(log->size())) {
      DrawnItem& item = (*log)[logIndex];
      item.left = std::min(item.left, x);
      item.top = std::min(item.top, y);
      item.right = std::max(item.right, x);
      item.bottom = std::max(item.bottom, y);
    }
  }
}

void TextBlockBoundary::EmitGlyph(const FntGlyph&, const float* pen, float x0, float y0, float x1, float y1, bool) {
  float* r = m_target;
  // Four zeros mean that nothing was measured yet. The first glyph then sets a square of size from
  // the pen, not its own box; later glyphs widen it, spaces included.
  if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) {
    r[0] = pen[0];
    r[1] = pen[1];
    r[2] = pen[0] + size;
    r[3] = pen[1] + size;
    return;
  }
  r[0] = std::min(r[0], x0);
  r[1] = std::min(r[1], y0);
  r[2] = std::max(r[2], x1);
  r[3] = std::max(r[3], y1);
}

// ---- entry points ----

float MeasureText(const char* text, const CTextStyle& style) {
  if (!text || !*text) return 0;
  CTextStyle s = style;
  s.ResolveSize();
  TextBlockWidth pass(text, 0, 0, s);
  pass.Run();
  // The pass started at 0, so the final pen is the width, trailing spaces included.
  return pass.penX;
}

void DrawTextBlock(const char* text, float x, float y, const CTextStyle& style) {
  // Without an atlas a boundary pass does not run either, and MeasureTextBounds leaves its
  // rectangle at zero.
  if (GetGuiTextState().atlasTexture < 0 || !text || !*text) return;
  CTextStyle s = style;
  s.ResolveSize();
  if (float* target = GetGuiTextState().boundary) {
    TextBlockBoundary pass(text, x, y, s, target);
    pass.Run();
  } else {
    TextBlockRender pass(text, x, y, s);
    // An open log notes the text; its letters widen the box as they go out.
    if (std::vector<DrawnItem>* log = DrawnLog()) {
      // The box starts inside out, so the first corner sets all four edges.
      log->push_back(DrawnItem{text, -1, 1e9f, 1e9f, -1e9f, -1e9f});
      pass.logIndex = static_cast<int>(log->size()) - 1;
    }
    pass.Run();
  }
}

namespace {
// Cuts toward zero, then adds a half: 10.7 gives 10.5, and -0.3 gives 0.5.
float Snap(float v) { return (float)(int)v + 0.5f; }
}  // namespace

void DrawStyledText(const char* text, float x, float y, const CTextStyle& style) {
  CTextStyle s = style;
  s.ResolveSize();
  // The offset is cut to whole pixels to keep the pen on a pixel centre: size 22 gives 5.5, used
  // as 5.
  DrawTextBlock(text, Snap(x), Snap(y) + (float)(int)s.GetBaselineOffset(), s);
}

void DrawTextCentredRaw(const char* text, float x, float y, const CTextStyle& style) {
  DrawTextBlock(text, x - MeasureText(text, style) / 2, y, style);
}

void DrawTextRightRaw(const char* text, float x, float y, const CTextStyle& style) {
  DrawTextBlock(text, x - MeasureText(text, style), y, style);
}

void DrawTextCentred(const char* text, float x, float y, const CTextStyle& style) {
  DrawTextCentredRaw(text, Snap(x), Snap(y), style);
}

void DrawTextRight(const char* text, float x, float y, const CTextStyle& style) {
  DrawTextRightRaw(text, Snap(x), Snap(y), style);
}

void DrawTextShiftedByWidth(const char* text, float x, float y, const CTextStyle& style) {
  // Suits text rotated by 90 degrees, which runs down the screen: starting one text width higher
  // makes it end at y.
  DrawTextBlock(text, Snap(x), Snap(y) - MeasureText(text, style), style);
}

void MeasureTextBounds(const char* text, float x, float y, const CTextStyle& style, float rect[4]) {
  GuiTextState& s = GetGuiTextState();
  float* saved = s.boundary;
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  s.boundary = rect;
  DrawTextBlock(text, x, y, style);
  s.boundary = saved;
}
