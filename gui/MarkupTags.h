// Markup tags inside GUI strings ("<b1>bold<b0>", "<#f80>orange<#>", inline
// icons "<$12>", symbols "<@3>", right alignment "<r>", line spaces "<S2>")
// and the word wrapper that splits a string into lines of a width.
#pragma once
#include <string>

#include "gui/TextStyle.h"

class TextWrapper;

// Styles pushed by bold tags and not yet popped: a closing tag without an
// opening one pops nothing.
int& BoldPushes();

struct TagContext {
  TextBlock* pass;
  const char* tag;  // between the brackets
  int length;
  float* penX;
  float* penY;
};

class Tag {
 public:
  virtual ~Tag() = default;
  virtual std::string GetCode() const = 0;
  virtual void Apply(TagContext& context) = 0;
  // The wrapper met the tag between offsets start ("<") and end (">").
  virtual void Layout(TextWrapper& wrapper, int start, int end);

  std::string Make(const std::string& arguments) const { return "<" + GetCode() + arguments + ">"; }
  std::string Make(int a) const { return Make(std::to_string(a)); }
  std::string Make(int a, int b) const { return Make(std::to_string(a) + "," + std::to_string(b)); }
  std::string Make() const { return Make(std::string()); }
};

class TagBold : public Tag {
 public:
  std::string GetCode() const override { return "b"; }
  void Apply(TagContext& c) override;
  void Layout(TextWrapper& w, int start, int end) override;
};

class TagItalics : public Tag {
 public:
  std::string GetCode() const override { return "i"; }
  void Apply(TagContext& c) override;
  void Layout(TextWrapper& w, int start, int end) override;
};

class TagColour : public Tag {
 public:
  std::string GetCode() const override { return "#"; }
  void Apply(TagContext& c) override;
  void Layout(TextWrapper& w, int start, int end) override;
};

class TagIcon : public Tag {
 public:
  std::string GetCode() const override { return "$"; }
  void Apply(TagContext& c) override;
  // Width, extra advance and vertical offset; may move the pen first.
  virtual void GetIconMetrics(float* width, float* extraAdvance, float* verticalOffset, TagContext& c) {}
  virtual void DrawInlineIcon(TagContext& c, int icon, float x, float y, float size);
  virtual bool KeepsPen() const { return false; }
};

class TagIconSml : public TagIcon {
 public:
  std::string GetCode() const override { return "&"; }
  void GetIconMetrics(float* width, float* extraAdvance, float* verticalOffset, TagContext& c) override;
};

class TagIconMini : public TagIcon {
 public:
  std::string GetCode() const override { return "*"; }
  void GetIconMetrics(float* width, float* extraAdvance, float* verticalOffset, TagContext& c) override;
};

class TagSymbol : public Tag {
 public:
  std::string GetCode() const override { return "@"; }
  void Apply(TagContext& c) override;
};

class TagRightAlign : public Tag {
 public:
  std::string GetCode() const override { return "r"; }
  void Apply(TagContext& c) override;
  void Layout(TextWrapper& w, int start, int end) override;
};

class TagLineSpaces : public Tag {
 public:
  std::string GetCode() const override { return "S"; }
  void Apply(TagContext&) override {}
  void Layout(TextWrapper& w, int start, int end) override;
};

// The registry of tags by code; owns them.
Tag* FindTag(const std::string& tagText);
void RegisterTag(Tag* tag);
void RegisterMarkupTags();
void ClearTagRegistry();

std::string MakeColourTag(DWORD argb);
std::string MakeIconTag(int n);
std::string MakeIconSmlTag(int n);
std::string MakeIconMiniTag(int n);
std::string MakeSymbolTag(int n);

// Receives each wrapped line: its text (with the open tags carried over),
// its position (x, y), the style and the caller's value.
using WrapLineCallback = void (*)(const std::string& line, float x, float y, const CTextStyle& style, void* user);

class TextWrapper : public TextBase {
 public:
  TextWrapper(const char* text, float x, float y, const CTextStyle& style, float width, WrapLineCallback callback,
              void* user);
  ~TextWrapper() override;
  void Run();
  // Emits one empty line (line spaces); false once the height limit is reached.
  void EmitEmptyLine();
  void SkipRightAligned(int end);

  float width;
  WrapLineCallback callback;
  void* user;
  int linesEmitted = 0;
  int length = 0;
  float lineHeight = 0;
  float advance = 0;
  float rightEdge = 0;
  float limitY = 0;
  float lineX = 0, lineY = 0;
  float measuredX = 0;
  int lineStartOffset = 0;
  int lineEnd = -1;
  int nextLineStart = 0;
  int lastBreak = -1;
  int wordStart = -1;
  float wordStartX = 0;
  bool inWord = false;
  float carriedWidth = 0;
  bool newline = false;
  bool stop = false;
  int tabs = 0;
  std::string tabPrefix;
  std::string openNow[3];    // colour, bold, italics
  std::string openAtStart[3];
  int scan = 0;
  bool lineHasGlyph = false;

 private:
  void Step();
  void EmitLine();
  void NextLine();
};

// Height limit of wrapped text; -1 for none.
float& WrapHeightLimit();
void WrapText(const char* text, float x, float y, const CTextStyle& style, float width, WrapLineCallback callback,
              void* user = nullptr);
void DrawWrappedText(const char* text, float x, float y, const CTextStyle& style, float width);
void DrawWrappedTextClipped(const char* text, float x, float y, const CTextStyle& style, float width, float height);
void DrawWrappedGuiText(float x, float y, DWORD colour, const char* text);
