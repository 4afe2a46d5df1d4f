// Message boxes answered by the test instead of shown: each box is
// recorded with its text, icon and command frame, and gets Answer.
#pragma once
#include "framework/forms/XForms.MessageBox.h"
#include "platform/rtl/testing/Testing.h"
#include <vector>

namespace LumenoTesting {

// Recorders nest. Each new one becomes the target of Show, and its destructor restores the one it
// replaced, so they must end in reverse order of creation.
class TMessageBoxRecorder {
public:
    struct TBox {
        String Text;
        Integer Icon = 0;
        TClass Frame = nullptr;
    };

    // Every recorded box returns Answer, 2 unless given or changed.
    explicit TMessageBoxRecorder(Integer AAnswer = 2)
        : Answer(AAnswer)
        , FOuter(Current())
    {
        Current() = this;
    }
    ~TMessageBoxRecorder() { Current() = FOuter; }
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    Integer Answer;
    std::vector<TBox> Boxes;

private:
    static TMessageBoxRecorder*& Current()
    {
        static TMessageBoxRecorder* Recorder = nullptr;
        return Recorder;
    }
    // Writes to the innermost live recorder; the caption and the other integer argument are
    // dropped.
    static Integer Show(const String& Text, const String&, const TXMessageIcon& Icon, Integer, TClass Frame)
    {
        TMessageBoxRecorder* R = Current();
        R->Boxes.push_back({ Text, Icon.Id, Frame });
        return R->Answer;
    }
    TMessageBoxRecorder* FOuter;
    // Undone after the destructor body has made the outer recorder current again.
    Testing::TScopedSwap<TXMessageBoxProc> FBoxProc { MessageBoxProc, &Show };
};

}
