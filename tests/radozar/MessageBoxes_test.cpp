// The framework's message boxes: texts, line filling, buttons, defaults and the server's answers.
#include "RadOzar/RadOzarLibrary.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records every box and answers with a chosen result.
class MessageBoxes : public ::testing::Test {
protected:
    // Puts the recording sink in place of the current one and keeps the old one. The user's name
    // is only prepared here: the framework sees state_ once a test opens a TScope on it.
    void SetUp() override {
        // The sink holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed.
        previous_ = TRadOzarMessage::SetSink([this](const TRecMessageParams& p) {
            // Recorded before the possible throw, so a box that fails is counted too.
            shown_.push_back(p);
            if (fail_) {
                // Cleared first, so only one box fails and the box that reports the failure gets
                // through.
                fail_ = false;
                throw std::runtime_error("form failed");
            }
            return answer_;
        });
        state_.SystemInformation.User.Name = "JOAO";
    }
    void TearDown() override { TRadOzarMessage::SetSink(previous_); }

    std::vector<TRecMessageParams> shown_;
    // Returned for each box shown; 0 stands for no button.
    TModalResult answer_ = 0;
    bool fail_ = false;
    TVariables state_;
    TRadOzarMessage::TSink previous_;
};

// Hidden buttons are marked in the name, so one comparison covers order and visibility.
std::vector<std::string> Names(const TMessageBox& box) {
    std::vector<std::string> names;
    for (auto& b : box.Buttons) names.push_back(b.Name + (b.Visible ? "" : "(hidden)"));
    return names;
}

TEST(MessageLines, TheGreetingAndLeadingPunctuationLeaveTheFirstLine) {
    struct Case {
        std::string text, user;
        // A first line that loses its beginning ends in one blank, as in "feito ". If nothing is
        // left of it, the line is dropped: "!!!" gives no lines, while an empty text gives one
        // empty line. CR and CR LF each count as one break, and a break at the end adds an empty
        // line.
        std::vector<std::string> lines;
    } cases[] = {
        {"Sr(a). JOAO, o código 12 foi gravado.", "JOAO", {"o código 12 foi gravado. "}},
        {"Sr.(a).JOAO!\rDeseja continuar?", "JOAO", {"Deseja continuar?"}},
        {"sr.(a). joao: feito\r\nsegunda", "JOAO", {"feito ", "segunda"}},
        {"Sr(a) JOÃO - pronto", "joão", {"pronto "}},
        {"12 registros gravados.", "JOAO", {"registros gravados. "}},
        {"...  Ébano", "X", {"Ébano "}},
        {"Texto normal\rlinha 2\r", "JOAO", {"Texto normal", "linha 2", ""}},
        {"  Recuado", "JOAO", {"  Recuado"}},  // only blanks before a letter: the line stays
        {"Sr(a). MARIA, olá", "JOAO", {"Sr(a). MARIA, olá"}},  // another user's greeting stays
        {"", "JOAO", {""}},
        {"!!!", "JOAO", {}},
        {"100% certo", "JOAO", {"certo "}},
    };
    // The user's name is matched without regard to case, accented letters included: "JOÃO" in the
    // text matches the user "joão".
    for (const Case& c : cases) EXPECT_EQ(TRadOzarMessage::FillLines(c.text, c.user), c.lines) << c.text;
}

TEST(MessageLines, PictureNames) {
    struct Case {
        std::string name, picture;
    } cases[] = {
        {"BTNX_OK1", "BTN_OK"},          {"btn_nao", "BTN_NAO"},           {"BTNX_PAGTOEXTRA", "BTN_PAGTOEXTRA"},
        {"BTNX_CHEQUE", "BTN_IMPRIMIR"}, {"BTNX_CONTRACHEQUE", "BTN_IMPRIMIR"}, {"BTNX_GRAVALAYOUT", "BTN_GRAVAR"},
        {"BTNX_LAYOUTS", "BTN_VISUALIZAR"}, {"BTNX_CARREGAR2", "BTN_CARREGAR"}, {"BTNX_INICIAR_X", "BTN_AVANCAR"},
        {"BTNX_AVANCAR", "BTN_AVANCAR"}, {"BTNX_FECHAR1", "BTN_SAIR"},     {"BTNX_VOLTAR", "BTN_VOLTAR"},
        {"BTNX_CANCELAR9", "BTN_CANCELAR"}, {"IMGX_LOGOXV2", "IMG_LOGOXV"}, {"IMGX_FUNCOES", "IMG_FUNCOES"},
        {"IMGX_ASSISTENTE1", "IMG_ASSISTENTE"}, {"BTNX_OUTRO", "BTNX_OUTRO"}, {"BTN", "BTN"},
    };
    // A closing digit is dropped, as in BTNX_OK1, and several names share one picture: BTNX_CHEQUE
    // and BTNX_CONTRACHEQUE both give BTN_IMPRIMIR. Unknown names come back unchanged.
    for (const Case& c : cases) EXPECT_EQ(TRadOzarMessage::PictureName(c.name), c.picture) << c.name;
}

TEST(MessageLines, ButtonsInTheirOrderWithTheFocus) {
    TRecMessageParams p;
    p.PUser = "JOAO";
    // Given in reverse, to show that the box uses its own order: Yes, No, Cancel.
    p.PButtons = {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes};
    // 7 is the result of No, the second button, hence the focus index 1 below.
    p.PDefButton = 7;
    TMessageBox box = TRadOzarMessage::BuildBox(p);
    EXPECT_EQ(box.Title, "Sr.(a). JOAO, Atenção!");
    EXPECT_EQ(Names(box), (std::vector<std::string>{"BTNX_OK1", "BTN_NAO", "BTN_CANCELAR", "BTN_VOLTAR(hidden)"}));
    EXPECT_EQ(box.Buttons[0].Caption, "&Sim");
    EXPECT_EQ(box.Buttons[0].Picture, "BTN_OK");
    EXPECT_EQ(box.Buttons[1].Caption, "&Não");
    EXPECT_LT(box.Buttons[0].Left, box.Buttons[1].Left);
    EXPECT_LT(box.Buttons[1].Left, box.Buttons[2].Left);
    EXPECT_EQ(box.Focus, 1);
    EXPECT_EQ(box.DefaultResult(), 7);

    // No default: the first button; a default that no button has: none.
    p.PDefButton = 0;
    // 6 is the result of Yes, which comes first in the box although it was last in the request.
    EXPECT_EQ(TRadOzarMessage::BuildBox(p).DefaultResult(), 6);
    // 1 is the result of OK, which this box lacks: the focus becomes -1 and the default result 0.
    p.PDefButton = 1;
    EXPECT_EQ(TRadOzarMessage::BuildBox(p).Focus, -1);
    EXPECT_EQ(TRadOzarMessage::BuildBox(p).DefaultResult(), 0);
    // The help button answers 65535.
    p.PButtons = {TMsgDlgBtn::mbHelp};
    p.PDefButton = 0;
    // The button's tag is -1, as the list at the end of this test shows; as an unsigned 16-bit
    // number that is 65535.
    EXPECT_EQ(TRadOzarMessage::BuildBox(p).DefaultResult(), 65535);
    // Every answer button and its result.
    p.PButtons = {TMsgDlgBtn::mbYes,    TMsgDlgBtn::mbNo,  TMsgDlgBtn::mbOK,     TMsgDlgBtn::mbCancel,
                  TMsgDlgBtn::mbAbort,  TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll,
                  TMsgDlgBtn::mbHelp};
    box = TRadOzarMessage::BuildBox(p);
    std::vector<TModalResult> tags;
    // Page buttons such as BTN_VOLTAR give no answer and are left out.
    for (auto& b : box.Buttons)
        if (!b.PageButton) tags.push_back(b.Tag);
    EXPECT_EQ(tags, (std::vector<TModalResult>{6, 7, 1, 2, 3, 4, 5, 12, -1}));
}

TEST(MessageLines, PageButtonsAndIconsByKind) {
    struct Case {
        TMsgDlgType type;
        // An additional text of blanks counts as none: the confirmation case has no BTN_DETALHES.
        // A trace adds BTN_DEBUGTRACE.
        std::string add, trace;
        std::vector<std::string> buttons;
        std::string icon;
    } cases[] = {
        {TMsgDlgType::mtWarning, "", "", {"BTN_OK", "BTN_VOLTAR(hidden)", "BTN_SUPORTE"}, "Img_Msg_Atencao"},
        {TMsgDlgType::mtInformation, "", "", {"BTN_OK", "BTN_VOLTAR(hidden)"}, ""},
        {TMsgDlgType::mtError, "mais", "pilha",
         {"BTN_OK", "BTN_VOLTAR(hidden)", "BTN_DETALHES", "BTN_DEBUGTRACE", "BTN_SUPORTE"}, "Img_Msg_Erro"},
        {TMsgDlgType::mtConfirmation, "  ", "", {"BTN_OK", "BTN_VOLTAR(hidden)"}, "Img_Msg_Pergunta"},
    };
    for (const Case& c : cases) {
        TRecMessageParams p;
        p.PType = c.type;
        p.PButtons = {TMsgDlgBtn::mbOK};
        p.PMessageAdd = c.add;
        p.PMessageDebugTrace = c.trace;
        const TMessageBox box = TRadOzarMessage::BuildBox(p);
        EXPECT_EQ(Names(box), c.buttons) << c.icon;
        EXPECT_EQ(box.Icon, c.icon);
        // Holds for the information box as well, although its icon name is empty.
        EXPECT_TRUE(box.IconVisible);
    }
    TRecMessageParams custom;
    custom.PType = TMsgDlgType::mtCustom;
    EXPECT_FALSE(TRadOzarMessage::BuildBox(custom).IconVisible);
    // "Atendimento ao Cliente" is twice as wide as the others.
    TRecMessageParams warning;
    warning.PType = TMsgDlgType::mtWarning;
    warning.PButtons = {TMsgDlgBtn::mbOK};
    const TMessageBox box = TRadOzarMessage::BuildBox(warning);
    EXPECT_EQ(box.Buttons.back().Caption, "&Atendimento ao Cliente");
    // The support button comes last and OK first, so this compares a wide button with a normal
    // one.
    EXPECT_EQ(box.Buttons.back().Width, 2 * box.Buttons.front().Width);
    // 1 is OK: with no default given, the first answer button counts.
    EXPECT_EQ(box.DefaultResult(), 1);
}

TEST_F(MessageBoxes, PerguntaAsksTheCurrentUser) {
    // No TScope is open yet, so there is no current user to ask.
    EXPECT_THROW(TRadOzarMessage::Pergunta("Deseja continuar?"), std::runtime_error);
    EXPECT_TRUE(shown_.empty());  // nothing built without the framework's state

    TVariables::TScope scope(state_);
    struct Case {
        TModalResult answer;
        // Only 6, the result of Yes, counts as agreement; 0, a box closed without an answer, is a
        // no.
        bool result;
    } cases[] = {{6, true}, {7, false}, {0, false}};
    for (const Case& c : cases) {
        answer_ = c.answer;
        // The percent sign must arrive unchanged, not be read as a format.
        EXPECT_EQ(TRadOzarLibrary::Pergunta("Deseja 100% continuar?"), c.result) << c.answer;
    }
    // One box for each question; the failed call before the scope added none.
    ASSERT_EQ(shown_.size(), 3u);
    const TRecMessageParams& p = shown_[0];
    EXPECT_EQ(p.PUser, "JOAO");
    EXPECT_EQ(p.PTitle, "Atenção.");
    EXPECT_EQ(p.PMessage, "Sr.(a).JOAO!\rDeseja 100% continuar?");
    EXPECT_EQ(p.PType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(p.PButtons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    EXPECT_EQ(p.PDefButton, 0);
    const TMessageBox box = TRadOzarMessage::BuildBox(p);
    // The same title as for a box without PTitle: it is built from the user's name.
    EXPECT_EQ(box.Title, "Sr.(a). JOAO, Atenção!");
    // The first line, "Sr.(a).JOAO!", is only a greeting. FillLines empties and drops it, so the
    // question stands alone.
    EXPECT_EQ(box.Message, std::vector<std::string>{"Deseja 100% continuar?"});
}

TEST_F(MessageBoxes, TheRecordsOfTheBoxes) {
    TVariables::TScope scope(state_);
    // 2 is the result of Cancel. The sink gives it for each box, so the return values below show
    // that the answer is passed through unchanged.
    answer_ = 2;
    EXPECT_EQ(TRadOzarMessage::MsgBox("MARIA", "T", "m", "mais", TMsgDlgType::mtWarning,
                                      {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 2, 77, "legenda"),
              2);
    EXPECT_EQ(TRadOzarLibrary::MessageDlg("m", "T", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 1, 55), 2);
    TRadOzarMessage::MensagemDlg_Detalhe("m", "T", "detalhe", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, 9);
    TRadOzarMessage::ShowMensagem("aviso", "T", TMsgDlgType::mtWarning);
    TRadOzarMessage::MsgBoxPadrao(TMensagemPadrao::mpDigiteValorValido, "", "T", TMsgDlgType::mtInformation);
    TRadOzarMessage::MsgBoxPadrao(TMensagemPadrao::mpCodigoNaoLocalizado, "x", "T", TMsgDlgType::mtInformation);
    // The records are in call order, so the indexes below follow the six calls above.
    ASSERT_EQ(shown_.size(), 6u);
    EXPECT_EQ(shown_[0].PUser, "MARIA");
    EXPECT_EQ(shown_[0].PHelpCtx, 77);
    EXPECT_EQ(shown_[0].PLegendButton, "legenda");
    EXPECT_EQ(shown_[0].PMessageAdd, "mais");
    // MsgBox takes its user as an argument; MessageDlg takes the current one from the scope.
    EXPECT_EQ(shown_[1].PUser, "JOAO");
    // The call passed 55 as help context, but MessageDlg does not hand it on.
    EXPECT_EQ(shown_[1].PHelpCtx, 0);
    EXPECT_EQ(shown_[1].PMessageAdd, "");
    EXPECT_EQ(shown_[2].PMessageAdd, "detalhe");
    // ShowMensagem was given no buttons and supplies OK itself.
    EXPECT_EQ(shown_[3].PButtons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_EQ(shown_[3].PUser, "JOAO");
    EXPECT_EQ(shown_[4].PMessage, "Digite um valor válido.");
    EXPECT_EQ(shown_[5].PMessage, "Código não localizado.");
    EXPECT_EQ(shown_[5].PMessageAdd, "x");
}

TEST_F(MessageBoxes, TheComposedBoxes) {
    // Fails without a scope and shows nothing, so it is missing from the count of four below.
    EXPECT_THROW(TRadOzarLibrary::ShowMessageEx({"a"}), std::runtime_error);
    TVariables::TScope scope(state_);
    TRadOzarLibrary::ShowMessageEx({"linha 1", "linha 2"});
    const std::runtime_error error("x");
    TRadOzarLibrary::ShowMessageException("", &error);
    TRadOzarLibrary::ShowMessageException("Falhou", &error, "#0 main");
    TRadOzarLibrary::ShowMessageException("Só a mensagem", nullptr);
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[0].PTitle, "ATENÇÃO");
    // Each line ends in CR LF, the last one too.
    EXPECT_EQ(shown_[0].PMessage, "linha 1\r\nlinha 2\r\n");
    EXPECT_EQ(shown_[0].PFontMessage, "Courier New");
    EXPECT_EQ(shown_[0].PWidth, 500);
    EXPECT_EQ(shown_[0].PHeight, 200);
    EXPECT_EQ(shown_[1].PTitle, "ERRO");
    // With an empty text only the exception's part remains. When there is a text, a blank line
    // separates the two, as in the next record.
    EXPECT_EQ(shown_[1].PMessage, "DIREZAD INTERNA: x");
    EXPECT_EQ(shown_[1].PMessageDebugTrace, "");
    EXPECT_EQ(shown_[1].PWidth, 300);
    EXPECT_EQ(shown_[2].PMessage, "Falhou\r\n\r\nDIREZAD INTERNA: x");
    // The heading is added only when a trace is given; the record before has an empty trace.
    EXPECT_EQ(shown_[2].PMessageDebugTrace, "*-*-*-*-* Trace *-*-*-*-*\r\n\r\n#0 main");
    // A null exception adds nothing to the text.
    EXPECT_EQ(shown_[3].PMessage, "Só a mensagem");
    for (auto& p : shown_) {
        EXPECT_EQ(p.PUser, "JOAO");
        EXPECT_EQ(p.PType, TMsgDlgType::mtInformation);
        EXPECT_EQ(p.PButtons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
}

TEST_F(MessageBoxes, AFailingBoxShowsItsFailureAndAnswersZero) {
    TVariables::TScope scope(state_);
    // Not 0, so the 0 expected below cannot come from the sink.
    answer_ = 6;
    fail_ = true;
    // The first box throws, and its failure is shown in a second box. The sink answers that one
    // with 6, but the caller still gets 0.
    EXPECT_EQ(TRadOzarMessage::MessageDlg("m", "T", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes}, 6, 0), 0);
    ASSERT_EQ(shown_.size(), 2u);
    // The exception's text becomes the message, without a title and as plain information.
    EXPECT_EQ(shown_[1].PMessage, "form failed");
    EXPECT_EQ(shown_[1].PTitle, "");
    EXPECT_EQ(shown_[1].PType, TMsgDlgType::mtInformation);
}

TEST(MessageServer, TheServerAnswersAtOnceWithTheDefaultButton) {
    // This test has no fixture, so it keeps the previous sink itself and puts it back at the end.
    auto previous = TRadOzarMessage::SetSink(nullptr);  // the server's sink
    TVariables state;
    state.SystemInformation.User.Name = "JOAO";
    TVariables::TScope scope(state);
    struct Case {
        TMsgDlgButtons buttons;
        TModalResult def, expected;
    } cases[] = {
        {{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 7, 7},
        {{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0, 1},
        {{TMsgDlgBtn::mbOK}, 2, 0},
        {{}, 0, 0},
    };
    // Without a default the first button answers: OK gives 1. A default that no button has, such
    // as 2 beside OK alone, gives 0, and so does a box without buttons.
    for (const Case& c : cases)
        EXPECT_EQ(TRadOzarMessage::MessageDlg("senha=abc", "T", TMsgDlgType::mtWarning, c.buttons, c.def, 0), c.expected);
    // The question's first button is Yes.
    EXPECT_TRUE(TRadOzarMessage::Pergunta("Continuar?"));
    // Only EXPECT checks come before, so a failed check does not skip this.
    TRadOzarMessage::SetSink(previous);
}

}  // namespace
