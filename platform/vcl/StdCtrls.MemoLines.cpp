/*
 * Presents a memo's text as a list of lines without storing any lines of its own. Every read
 * splits the memo's current text again, and every change rebuilds the whole text and sets it back,
 * so the memo text is the only state. Split accepts CR, LF or CR LF as a break, while Join writes
 * CR alone between lines. TCustomMemo::Lines makes the list on its first call.
 */
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/rtl/StringList.h"
#include <vector>

// The memo's lines, read from and written to its text: the text keeps the
// lines joined by CR as the edit engine holds them.
class TMemoLines : public TStrings {
    X_CLASS(TMemoLines, TStrings)
public:
    void Create(TCustomMemo* Memo) { FMemo = Memo; }

    // Counting splits the whole text: "a\r\nb\n" gives 2 lines, because the trailing break starts
    // none, and empty text gives 0.
    Integer Count() const override { return Integer(Split().size()); }
    void Insert(Integer Index, const String& S) override
    {
        std::vector<String> Lines = Split();
        // Index may equal the count, which appends: with 2 lines, Index 2 adds a third.
        if (Index < 0 || Index > Integer(Lines.size()))
            Error(u"List index out of bounds (%d)", Index);
        Lines.insert(Lines.begin() + Index, S);
        Join(Lines);
    }
    void Delete(Integer Index) override
    {
        std::vector<String> Lines = Split();
        CheckIndex(Lines, Index);
        Lines.erase(Lines.begin() + Index);
        Join(Lines);
    }
    void Clear() override { FMemo->SetText(String()); }
    void SetText(const String& Value) override
    {
        // One change of the memo, whatever breaks the text uses.
        TOwnedPtr<TStringList> List(New<TStringList>());
        // The string list does the line splitting of Value, and Join then writes the lines back
        // with CR, so the memo changes once.
        List->SetText(Value);
        std::vector<String> Lines;
        for (Integer I = 0; I < List->Count(); ++I)
            Lines.push_back(List->Strings(I));
        Join(Lines);
    }

protected:
    String Get(Integer Index) const override
    {
        const std::vector<String> Lines = Split();
        CheckIndex(Lines, Index);
        return Lines[size_t(Index)];
    }
    void Put(Integer Index, const String& S) override
    {
        std::vector<String> Lines = Split();
        CheckIndex(Lines, Index);
        Lines[size_t(Index)] = S;
        Join(Lines);
    }

private:
    void CheckIndex(const std::vector<String>& Lines, Integer Index) const
    {
        // Valid indexes run from 0 to the count less one.
        if (Index < 0 || Index >= Integer(Lines.size()))
            Error(u"List index out of bounds (%d)", Index);
    }
    // CR, LF or CR LF end a line; a break at the end starts none.
    std::vector<String> Split() const
    {
        const String Text = FMemo->Text();
        std::vector<String> Lines;
        size_t From = 0;
        while (From < Text.size()) {
            const size_t Break = Text.find_first_of(u"\r\n", From);
            if (Break == String::npos) {
                Lines.push_back(Text.substr(From));
                break;
            }
            Lines.push_back(Text.substr(From, Break - From));
            // A CR directly followed by LF is one break: in "a\r\nb", Break is 1 and From moves to
            // 3. In "a\n\rb", LF and CR are two breaks with an empty line between them.
            From = Break + (Text[Break] == u'\r' && Break + 1 < Text.size() && Text[Break + 1] == u'\n' ? 2 : 1);
        }
        return Lines;
    }
    void Join(const std::vector<String>& Lines)
    {
        String Text;
        for (size_t I = 0; I < Lines.size(); ++I) {
            if (I > 0)
                Text += u'\r';
            Text += Lines[I];
        }
        FMemo->SetText(Text);
    }
    TCustomMemo* FMemo = nullptr;
};

X_REGISTER_CLASS(TMemoLines)

TCustomMemo::TCustomMemo() = default;
TCustomMemo::~TCustomMemo() = default;

TStrings* TCustomMemo::Lines()
{
    // The list is made on the first call and kept in FLines, so later calls return the same
    // object.
    if (!FLines)
        FLines.reset(New<TMemoLines>(this));
    return FLines.get();
}
