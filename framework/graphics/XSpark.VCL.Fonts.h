// The font trio: a box of the screen's font names linked to a box of the
// chosen face's sizes and a box of the scripts (charsets) it can show.
// Choosing a face refills the other two; the charset box keeps its charset
// when the new face has it.
//
//     auto* Names = New<TXFontComboBox>(Form);
//     auto* Sizes = New<TXFontSizeComboBox>(Form);
//     auto* Charsets = New<TXFontCharsetComboBox>(Form);
//     Names->SetFontSize(Sizes);
//     Names->SetFontCharset(Charsets);
//     Names->Loaded();                    // the screen's font names
//     Names->SetFontName(u"Liberation Sans");
//     Byte Charset = Charsets->Charset();  // the chosen script
#pragma once
#include "framework/graphics/XSpark.VCL.Lists.h"

class TXFontSizeComboBox;
class TXFontCharsetComboBox;

class TXFontComboBox : public TXComboBox {
    X_CLASS(TXFontComboBox, TXComboBox)
public:
    // A drop-down list of the screen's font names (none at design time).
    void Loaded() override;

    // The name last chosen; empty when the last name set was neither
    // listed nor drawn with a listed family.
    String FontName() const { return FFontName; }
    // Selects Name's line and gives the linked boxes the selected name. A
    // name the machine lacks (Arial, Tahoma: names settings and texts bring
    // from elsewhere) is drawn in a stand-in, and the box shows that
    // family; an empty name shows no line.
    void SetFontName(const String& Name);
    // The linked boxes (borrowed; forgotten when freed).
    TXFontSizeComboBox* FontSize() const { return FFontSize; }
    void SetFontSize(TXFontSizeComboBox* Value);
    TXFontCharsetComboBox* FontCharset() const { return FFontCharset; }
    void SetFontCharset(TXFontCharsetComboBox* Value);

protected:
    // A name chosen in the box goes to the linked boxes, then OnChange.
    void Change() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The linked boxes list Name's sizes and charsets.
    void TellLinked(const String& Name);

    // The family Name is drawn with; the last answer is kept, as a caret
    // moving through one text asks again and again.
    String DrawingFamily(const String& Name);

    String FFontName;
    String FStandInFor, FStandIn;
    TXFontSizeComboBox* FFontSize = nullptr;
    TXFontCharsetComboBox* FFontCharset = nullptr;
};

// Sizes beyond this many points overflow the twentieths of a point a
// character format counts in.
constexpr Integer MaxFontPoints = 1638;

// The sizes in points of a face: the sixteen usual ones for an outline
// face, a bitmap face's own sizes (at the screen's pixels per inch) in
// ascending order.
class TXFontSizeComboBox : public TXComboBox {
    X_CLASS(TXFontSizeComboBox, TXComboBox)
public:
    void Loaded() override;

    String FontName() const { return FFontName; }
    void SetFontName(const String& Name);
    // The points the box's text names: a whole number from 1 to
    // MaxFontPoints; 0 for any other text ("abc", "0", "5000").
    Integer Size() const;

private:
    void Refill();
    String FFontName;
};

// The scripts a face can show, ordered by name, each line's object its
// charset; with AddDefaultCharset a last line for the default charset.
class TXFontCharsetComboBox : public TXComboBox {
    X_CLASS(TXFontCharsetComboBox, TXComboBox)
public:
    void Create(TComponent* AOwner) override;
    void Loaded() override;

    String FontName() const { return FFontName; }
    void SetFontName(const String& Name);
    bool AddDefaultCharset() const { return FAddDefaultCharset; }
    void SetAddDefaultCharset(bool Value);
    String DefaultCharsetCaption() const { return FDefaultCharsetCaption; }
    void SetDefaultCharsetCaption(const String& Value) { FDefaultCharsetCaption = Value; }

    // Line Index's charset; DEFAULT_CHARSET for a negative index.
    Byte Charsets(Integer Index) const;
    // The line of Charset, -1 when none.
    Integer IndexOfCharset(Integer Charset) const;
    // The selected line's charset.
    Byte Charset() const { return Charsets(ItemIndex()); }
    // Selects Charset's line (none when it is not listed).
    void SetCharset(Byte Value);

private:
    void Refill();
    String FFontName;
    bool FAddDefaultCharset = false;
    String FDefaultCharsetCaption;
};
