#pragma once
// Support classes of the editor: comparable method references and their lists and chains, the
// option objects the editor publishes (selected colours, gutter, bookmark options, glyph), the
// shared internal images and the abstract search-engine base.
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QImage>

#include "editor/CodeEditTypes.h"

class QPainter;

// A handler bound to an object. Two references are equal when they name the same object and the
// same code, so a handler added to a list can be removed again by building the reference anew:
//   list.Add({this, &TEditor::KeyDown});  ...  list.Remove({this, &TEditor::KeyDown});
// A callable without a member function is given an explicit code key (any address that stands for it).
template <typename Sig>
class TMethod;

template <typename R, typename... Args>
class TMethod<R(Args...)> {
public:
    TMethod() = default;

    template <class C>
    TMethod(C* Object, R (C::*Code)(Args...)) : FObject(Object), FType(&typeid(Code))
    {
        StoreCode(Code);
        if (Object && Code)
            FCall = [Object, Code](Args... args) -> R { return (Object->*Code)(std::forward<Args>(args)...); };
    }

    template <class C>
    TMethod(const C* Object, R (C::*Code)(Args...) const) : FObject(Object), FType(&typeid(Code))
    {
        StoreCode(Code);
        if (Object && Code)
            FCall = [Object, Code](Args... args) -> R { return (Object->*Code)(std::forward<Args>(args)...); };
    }

    TMethod(const void* Object, const void* CodeKey, std::function<R(Args...)> Call)
        : FObject(Object), FType(&typeid(const void*)), FCall(std::move(Call))
    {
        StoreCode(CodeKey);
        if (!CodeKey) FCall = nullptr;
    }

    // False for an empty reference (no object or no code).
    explicit operator bool() const { return static_cast<bool>(FCall); }
    const void* Object() const { return FObject; }

    R operator()(Args... args) const { return FCall(std::forward<Args>(args)...); }

    friend bool operator==(const TMethod& a, const TMethod& b)
    {
        if (a.FObject != b.FObject) return false;
        if ((a.FType == nullptr) != (b.FType == nullptr)) return false;
        if (a.FType && *a.FType != *b.FType) return false;
        return a.FCode == b.FCode;
    }
    friend bool operator!=(const TMethod& a, const TMethod& b) { return !(a == b); }

private:
    // Room for any member function pointer of the ABI (two words).
    using CodeBytes = std::array<unsigned char, 2 * sizeof(void*)>;

    template <typename P>
    void StoreCode(const P& code)
    {
        static_assert(sizeof(P) <= sizeof(CodeBytes), "member pointer larger than expected");
        FCode.fill(0);
        std::memcpy(FCode.data(), &code, sizeof(P));
    }

    const void* FObject = nullptr;
    const std::type_info* FType = nullptr;
    CodeBytes FCode{};
    std::function<R(Args...)> FCall;
};

// Method references in the order of adding. Add appends (empty references are ignored); Remove
// deletes the most recently added equal reference.
template <typename Sig>
class TMethodList {
public:
    using Method = TMethod<Sig>;

    void Add(const Method& AMethod)
    {
        if (AMethod) FItems.push_back(AMethod);
    }
    void Remove(const Method& AMethod)
    {
        for (auto i = FItems.size(); i-- > 0;)
            if (FItems[i] == AMethod) {
                FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    const Method& Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
    const Method& operator[](int Index) const { return Items(Index); }

private:
    std::vector<Method> FItems;
};

// Notify handlers called in the order of adding. An exception in a handler goes to OnException
// when it is set, which answers whether to go on; without it the exception propagates.
class TCodeMethodChain : public TObject {
public:
    using Method = TMethod<void(TObject*)>;
    using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E, bool& DoContinue)>;

    // Raises ECodeMethodChain for an empty reference.
    void Add(const Method& AEvent);
    // Deletes every equal reference; raises ECodeMethodChain for an empty one.
    void Remove(const Method& AEvent);
    void Fire();
    int Count() const { return static_cast<int>(FItems.size()); }

    TExceptionEvent OnException;

protected:
    virtual const char* ClassName() const { return "TCodeMethodChain"; }
    virtual void DoFire(const Method& AEvent) = 0;

private:
    std::vector<Method> FItems;
};

// The chain whose handlers receive Sender.
class TCodeNotifyEventChain : public TCodeMethodChain {
public:
    explicit TCodeNotifyEventChain(TObject* ASender = nullptr) : FSender(ASender) {}
    TObject* Sender() const { return FSender; }
    void SetSender(TObject* Value) { FSender = Value; }

protected:
    const char* ClassName() const override { return "TCodeNotifyEventChain"; }
    void DoFire(const Method& AEvent) override { AEvent(FSender); }

private:
    TObject* FSender;
};

// Colours of selected text.
class TCodeSelectedColor : public TPersistent {
public:
    TCodeSelectedColor() = default;
    void Assign(const TCodeSelectedColor& Source);

    TColor Background() const { return FBG; }
    void SetBackground(TColor Value);
    TColor Foreground() const { return FFG; }
    void SetForeground(TColor Value);

    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FBG = clHighlight;
    TColor FFG = clHighlightText;
};

enum TCodeGutterBorderStyle : uint8_t { gbsNone, gbsMiddle, gbsRight };

// The gutter: line numbers, border and gradient. Setters clamp their values.
class TCodeGutter : public TPersistent {
public:
    TCodeGutter();
    void Assign(const TCodeGutter& Source);

    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    bool ShowLineNumbers() const { return FShowLineNumbers; }
    void SetShowLineNumbers(bool Value);
    int DigitCount() const { return FDigitCount; }
    void SetDigitCount(int Value);
    bool LeadingZeros() const { return FLeadingZeros; }
    void SetLeadingZeros(bool Value);
    bool ZeroStart() const { return FZeroStart; }
    void SetZeroStart(bool Value);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int Value);
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int Value);
    Qt::CursorShape Cursor() const { return FCursor; }
    void SetCursor(Qt::CursorShape Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool UseFontStyle() const { return FUseFontStyle; }
    void SetUseFontStyle(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TCodeGutterBorderStyle BorderStyle() const { return FBorderStyle; }
    // Fires OnChange on every write.
    void SetBorderStyle(TCodeGutterBorderStyle Value);
    int LineNumberStart() const { return FLineNumberStart; }
    // ZeroStart becomes true exactly when the value is 0.
    void SetLineNumberStart(int Value);
    bool Gradient() const { return FGradient; }
    void SetGradient(bool Value);
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor Value);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    int GradientSteps() const { return FGradientSteps; }
    void SetGradientSteps(int Value);

    // Digits shown: sized for the line count when visible, sized automatically and showing
    // numbers, else DigitCount.
    int AutoSizeDigitCount() const { return FAutoSizeDigitCount; }
    void AutoSizeDigitCount(int LinesCount);
    // The number shown for the 1-based line, right-aligned in the digit field.
    std::string FormatLineNumber(int Line) const;
    int RealGutterWidth(int CharWidth) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    int DisplayNumber(int Line) const;

    TFont FFont;
    TColor FColor = clBtnFace;
    TColor FBorderColor = clWindow;
    int FWidth = 30;
    bool FShowLineNumbers = false;
    int FDigitCount = 4;
    bool FLeadingZeros = false;
    bool FZeroStart = false;
    int FLeftOffset = 16;
    int FRightOffset = 2;
    Qt::CursorShape FCursor = Qt::ArrowCursor;
    bool FVisible = true;
    bool FUseFontStyle = true;
    bool FAutoSize = false;
    int FAutoSizeDigitCount = 4;
    TCodeGutterBorderStyle FBorderStyle = gbsMiddle;
    int FLineNumberStart = 1;
    bool FGradient = false;
    TColor FGradientStartColor = clWindow;
    TColor FGradientEndColor = clBtnFace;
    int FGradientSteps = 48;
};

// Images of equal size, drawn by index (the user's bookmark images). Whoever keeps a reference
// subscribes to FreeNotifications, fired with the list as Sender when it is destroyed.
class TCodeImageList : public TObject {
public:
    TCodeImageList(int Width, int Height) : FWidth(Width), FHeight(Height), FreeNotifications(this) {}
    ~TCodeImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }
    // Scaled to the list's size when it differs; returns the index.
    int Add(const QImage& Image);
    const QImage& Image(int Index) const { return FImages.at(static_cast<std::size_t>(Index)); }
    void Draw(QPainter& Canvas, int X, int Y, int Index) const;

private:
    int FWidth, FHeight;
    std::vector<QImage> FImages;

public:
    TCodeNotifyEventChain FreeNotifications;
};

class TCodeBookMarkOpt : public TPersistent {
public:
    explicit TCodeBookMarkOpt(TObject* AOwner = nullptr) : FOwner(AOwner) {}
    ~TCodeBookMarkOpt() override;
    TCodeBookMarkOpt(const TCodeBookMarkOpt&) = delete;
    TCodeBookMarkOpt& operator=(const TCodeBookMarkOpt&) = delete;
    void Assign(const TCodeBookMarkOpt& Source);

    TObject* Owner() const { return FOwner; }
    // Not owned; cleared (with OnChange) when the list is destroyed.
    TCodeImageList* BookmarkImages() const { return FBookmarkImages; }
    void SetBookmarkImages(TCodeImageList* Value);
    bool DrawBookmarksFirst() const { return FDrawBookmarksFirst; }
    void SetDrawBookmarksFirst(bool Value);
    bool EnableKeys() const { return FEnableKeys; }
    void SetEnableKeys(bool Value);
    bool GlyphsVisible() const { return FGlyphsVisible; }
    void SetGlyphsVisible(bool Value);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int Value);
    int Xoffset() const { return FXoffset; }
    void SetXoffset(int Value);

    TNotifyEvent OnChange;

private:
    void Changed();
    void ImagesFreed(TObject* Sender);
    void Attach(TCodeImageList* List);

    TObject* FOwner;
    TCodeImageList* FBookmarkImages = nullptr;
    bool FDrawBookmarksFirst = true;
    bool FEnableKeys = true;
    bool FGlyphsVisible = true;
    int FLeftMargin = 2;
    int FXoffset = 12;
};

// Built-in bitmaps by resource name (compared without regard to case): "CodeEditWrapped", the
// wrapped-line glyph on lime, and "CodeEditInternalImages", the strip of the ten bookmark glyphs.
// An unknown name gives a null image.
QImage LoadEditorBitmap(const std::string& ResourceName);

// A glyph drawn in the gutter: the user's Glyph when set, else the built-in bitmap; pixels of the
// mask colour stay transparent.
class TCodeGlyph : public TPersistent {
public:
    // Without a resource name there is no built-in bitmap and its mask colour is none.
    TCodeGlyph(const std::string& ResourceName = std::string(), TColor MaskColor = clNone);
    void Assign(const TCodeGlyph& Source);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& Value);
    TColor MaskColor() const { return FMaskColor; }
    void SetMaskColor(TColor Value);

    // Size of the bitmap in use.
    int Width() const;
    int Height() const;
    // A glyph taller than the line shows its middle band; a shorter one is centred vertically.
    void Draw(QPainter& Canvas, int X, int Y, int LineHeight) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    // Rebuilds the transparent copy of the bitmap in use.
    void Refresh();

    bool FVisible = true;
    QImage FInternalGlyph;
    TColor FInternalMaskColor = clNone;
    QImage FGlyph;
    TColor FMaskColor = clNone;
    QImage FDrawn;
};

// A strip of equally wide images from a built-in bitmap, shared by every user of the same name.
class TCodeInternalImage {
public:
    TCodeInternalImage(const std::string& ResourceName, int Count);
    ~TCodeInternalImage();
    TCodeInternalImage(const TCodeInternalImage&) = delete;
    TCodeInternalImage& operator=(const TCodeInternalImage&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return FCount; }
    // Image Number (0..Count-1) at (X, Y), centred vertically in a line of LineHeight.
    void DrawMark(QPainter& Canvas, int Number, int X, int Y, int LineHeight) const;

    // Entries of the shared list (for tests: 0 once every user is gone).
    static int SharedEntryCount();

    struct TInternalResource;

private:
    TInternalResource* FResource;
    int FWidth = 0;
    int FHeight = 0;
    int FCount;
};

// Search options: one byte.
enum TCodeSearchOption : uint8_t {
    soMatchCase, soWholeWord, soBackwards, soEntireScope, soSelectedOnly, soReplace, soReplaceAll, soPrompt
};
using TCodeSearchOptions = TSet<TCodeSearchOption, uint8_t>;

// Finds all hits of a pattern in one line of text; the editor's search and replace walks the lines.
class TCodeEditSearchCustom : public TObject {
public:
    virtual std::string GetPattern() const = 0;
    virtual void SetPattern(const std::string& Value) = 0;
    // Length of hit Index.
    virtual int GetLength(int Index) const = 0;
    // 1-based column of hit Index.
    virtual int GetResult(int Index) const = 0;
    virtual int GetResultCount() const = 0;
    virtual void SetOptions(TCodeSearchOptions Value) = 0;
    // Number of hits in Line.
    virtual int FindAll(const std::string& Line) = 0;
    // The text to insert for a hit.
    virtual std::string Replace(const std::string& AOccurrence, const std::string& AReplacement) = 0;
};
