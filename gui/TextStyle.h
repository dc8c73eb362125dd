// Text styles and the text passes that draw, bound and measure one line of
// GUI text with markup. Process-wide stacks of styles and colours carry what
// tags change inside a line; user-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win32/win32.h"

struct FntGlyph;
class CFntFont;

// Style flag: the text is drawn as it stands, "<" a letter like any other.
constexpr int32_t kTextPlain = 0x100;

struct CTextStyle {
  int32_t font = -1;
  int32_t flags = 0;
  float rotation = 0;  // degrees about the screen normal
  float size = -1.0f;  // pixels; 0 or less: the font's own size
  float effectiveSize = 0;

  CTextStyle() = default;
  // Flags from the font table; with a text scale other than 1 and keep
  // false, a bitmap font gives way to its substitute at the size.
  CTextStyle(int fontIndex, float pixelSize, bool keep = false);
  float GetSize() const;
  void ResolveSize() { effectiveSize = GetSize(); }
  float GetLineHeight() const;
  float GetBaselineOffset() const;
};

constexpr int kTextStyleDepth = 12;
constexpr int kTextColourDepth = 16;

// A push beyond the stack is not stored, and the pop that answers it pops
// nothing, so that pushes and pops stay paired.
void PushTextStyle(const CTextStyle& style);
void PopTextStyle();
const CTextStyle& GetCurrentTextStyle();
CFntFont* GetCurrentFont();
int GetTextStyleDepth();  // -1 when empty
// Pushes not yet popped, those beyond the stack included.
int GetTextStyleLevel();

void PushTextColour();
void PopTextColour();
void ResetTextColours();
int GetTextColourCount();
int GetTextColourLevel();

// One walk over a string.
class TextBase {
 public:
  TextBase(const char* text, float x, float y, const CTextStyle& style);
  virtual ~TextBase();
  TextBase(const TextBase&) = delete;
  TextBase& operator=(const TextBase&) = delete;

  virtual void OnFirstGlyph(const FntGlyph& glyph, float* pen);
  virtual float* GetBoundary() { return nullptr; }
  virtual bool IsRender() const { return false; }

  const char* text;
  float posX, posY;
  CTextStyle style;
  float size;
  int consumed = 0;
  const char* cur;
  const char* start;
  bool lineStart = true;

 private:
  // What the pass found, so that it leaves exactly that behind whatever
  // tags the text opened and never closed.
  int m_styleLevel, m_colourLevel, m_boldPushes;
  bool m_bold, m_italics;
};

class TextBlock : public TextBase {
 public:
  TextBlock(const char* text, float x, float y, const CTextStyle& style);
  ~TextBlock() override;
  virtual void Begin() {}
  virtual void End() {}
  virtual void EmitGlyph(const FntGlyph& glyph, const float* pen, float x0, float y0, float x1, float y1,
                         bool isSpace) {}
  void Run();

  float penX, penY;

 protected:
  void Step();
  int tabCount = 0;
};

class TextBlockRender : public TextBlock {
 public:
  using TextBlock::TextBlock;
  bool IsRender() const override { return true; }
  void Begin() override;
  void End() override;
  void EmitGlyph(const FntGlyph& glyph, const float* pen, float x0, float y0, float x1, float y1,
                 bool isSpace) override;

  int logIndex = -1;  // this text's entry in the open drawn log, -1 for none

 private:
  float m_originX = 0, m_originY = 0;
  bool m_outermost = false;
};

class TextBlockBoundary : public TextBlock {
 public:
  TextBlockBoundary(const char* text, float x, float y, const CTextStyle& style, float* target)
      : TextBlock(text, x, y, style), m_target(target) {}
  float* GetBoundary() override { return m_target; }
  void EmitGlyph(const FntGlyph& glyph, const float* pen, float x0, float y0, float x1, float y1,
                 bool isSpace) override;

 private:
  float* m_target;
};

class TextBlockWidth : public TextBlock {
 public:
  using TextBlock::TextBlock;
  void OnFirstGlyph(const FntGlyph&, float*) override {}
};

// Width of the text in pixels (a width pass from 0).
float MeasureText(const char* text, const CTextStyle& style);
// A render pass, or a boundary pass while a boundary target is set.
void DrawTextBlock(const char* text, float x, float y, const CTextStyle& style);
// The point is the vertical middle of the line; it is snapped to pixel centres.
void DrawStyledText(const char* text, float x, float y, const CTextStyle& style);
void DrawTextCentredRaw(const char* text, float x, float y, const CTextStyle& style);
void DrawTextRightRaw(const char* text, float x, float y, const CTextStyle& style);
void DrawTextCentred(const char* text, float x, float y, const CTextStyle& style);
void DrawTextRight(const char* text, float x, float y, const CTextStyle& style);
void DrawTextShiftedByWidth(const char* text, float x, float y, const CTextStyle& style);
// Measures the text into rect (left, top, right, bottom) instead of drawing it.
void MeasureTextBounds(const char* text, float x, float y, const CTextStyle& style, float rect[4]);
