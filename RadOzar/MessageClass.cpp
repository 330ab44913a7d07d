/*
 * Turns the arguments of each message call into one TRecMessageParams and passes it through Show
 * to the sink in force, whose answer goes back to the caller. BuildBox turns such a record into
 * text lines, picture names, button places and a focus, and LogSink uses it to write a box to the
 * log and answer without a dialog. The sink is the state shared between threads here, a global
 * behind a mutex. The order of kAnswerButtons matters beyond layout: when no default button is
 * asked for, the first button made gets the focus and so gives the logged answer.
 */
#include "RadOzar/MessageClass.h"

#include "RadOzar/LogRedaction.h"
#include "RadOzar/VariablesClass.h"
#include "RadOzar/RadOzarStrings.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"

#include <mutex>
#include <utility>

using platform::text::IsBlank;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// Held only while gSink is copied or exchanged; no sink runs under it.
std::mutex gSinkMutex;
// Empty means that Show falls back to LogSink.
TRadOzarMessage::TSink gSink;

// CR LF goes between lines and not after the last; an empty list, which FillLines can return,
// gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

}  // namespace

// Lays out the box without showing it, so the answer follows the same focus rule as BuildBox: with
// Yes and No and PDefButton 0 the focus is on Yes and the answer is 6. The debug trace is not
// written.
TModalResult TRadOzarMessage::LogSink(const TRecMessageParams& p) {
    const TMessageBox box = TRadOzarMessage::BuildBox(p);
    std::string text = JoinLines(box.Message);
    // The raw text is tested because FillLines gives one empty line for an empty text, so MoreInfo
    // having a line does not mean there is something to add.
    if (!IsBlank(p.PMessageAdd)) text += " " + JoinLines(box.MoreInfo);
    const TModalResult answer = box.DefaultResult();
    TLibFunctions::PrintLogs(Tlogs{"[TRadOzarMessage] " + radozar::RedactSecrets(p.PTitle),
                                   radozar::RedactSecrets(text), "(resposta " + std::to_string(answer) + ")"},
                             true);
    return answer;
}

namespace {

// The boxes end here. An exception thrown by the sink does not reach the caller; it becomes the
// answer 0.
TModalResult Show(const TRecMessageParams& p) {
    TRadOzarMessage::TSink sink;
    {
        // The sink is copied under the lock and run after its release: std::mutex is not
        // recursive, so a sink that shows another box or calls SetSink would otherwise lock the
        // same mutex twice.
        std::lock_guard lock(gSinkMutex);
        sink = gSink;
    }
    if (!sink) sink = TRadOzarMessage::LogSink;
    try {
        return sink(p);
    } catch (const std::exception& e) {
        try {
            TRecMessageParams failure;
            failure.PMessage = e.what();
            failure.PType = TMsgDlgType::mtInformation;
            failure.PButtons = {TMsgDlgBtn::mbOK};
            // The answer to this second box is dropped, so the caller gets 0 even when OK is its
            // result.
            sink(failure);
        } catch (...) {
        }
        return 0;
    } catch (...) {
        // An exception outside std::exception carries no text to show, so no second box is tried.
        return 0;
    }
}

// Uses Current and not Require, so a missing state gives an empty name instead of an exception.
std::string CurrentUserOrEmpty() {
    const TVariables* state = TVariables::Current();
    return state ? state->SystemInformation.User.Name : std::string();
}

// Fields not set here, such as the legend, debug trace, font and size, keep the record's defaults.
TRecMessageParams Params(const std::string& AUser, const std::string& ATitle, const std::string& AMessage,
                         const std::string& AMessageAdd, TMsgDlgType AType, TMsgDlgButtons AButtons,
                         TModalResult ADefButton, int AHelpCtx) {
    TRecMessageParams p;
    p.PUser = AUser;
    p.PTitle = ATitle;
    p.PMessage = AMessage;
    p.PMessageAdd = AMessageAdd;
    p.PType = AType;
    p.PButtons = AButtons;
    p.PDefButton = ADefButton;
    p.PHelpCtx = AHelpCtx;
    return p;
}

// The answer buttons in the order they are made: set member, name, caption, modal result.
struct TAnswerButton {
    TMsgDlgBtn member;
    const char* name;
    const char* caption;
    // Both the answer of the button and the value PDefButton is matched against in BuildBox.
    TModalResult tag;
};
// The row order is the left-to-right order of the buttons, whatever order the caller lists the set
// in. Moving a row can change which button has the focus by default.
const TAnswerButton kAnswerButtons[] = {
    {TMsgDlgBtn::mbYes, "BTNX_OK1", "&Sim", 6},           {TMsgDlgBtn::mbNo, "BTN_NAO", "&Não", 7},
    {TMsgDlgBtn::mbOK, "BTN_OK", "&OK", 1},               {TMsgDlgBtn::mbCancel, "BTN_CANCELAR", "&Cancelar", 2},
    {TMsgDlgBtn::mbAbort, "BTN_ABORTAR", "&Abortar", 3},  {TMsgDlgBtn::mbRetry, "BTN_REPETIR", "&Repetir", 4},
    {TMsgDlgBtn::mbIgnore, "BTN_IGNORAR", "&Ignorar", 5}, {TMsgDlgBtn::mbAll, "BTN_TODOS", "&Todos", 12},
    {TMsgDlgBtn::mbNoToAll, "", "", 0},                   {TMsgDlgBtn::mbYesToAll, "", "", 0},
    {TMsgDlgBtn::mbClose, "", "", 0},                     {TMsgDlgBtn::mbHelp, "BTN_AJUDA", "&Ajuda", -1},
};

// The footer's template button: left 6, 85 wide.
constexpr int kTemplateLeft = 6;
constexpr int kTemplateWidth = 85;

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TModalResult TMessageBox::DefaultResult() const {
    // A box without answer buttons has its focus index on the hidden BTN_VOLTAR, a page button,
    // and so answers 0.
    if (Focus < 0 || Focus >= static_cast<int>(Buttons.size()) || Buttons[Focus].PageButton) return 0;
    return static_cast<uint16_t>(Buttons[Focus].Tag);
}

TRadOzarMessage::TSink TRadOzarMessage::SetSink(TSink ASink) {
    // A box being shown at this moment works with its own copy, so the replaced sink can still be
    // running after this returns; what it refers to must outlive that call.
    std::lock_guard lock(gSinkMutex);
    return std::exchange(gSink, std::move(ASink));
}

// ---- the boxes ----

TModalResult TRadOzarMessage::MsgBox(const std::string& AUser, const std::string& ATitle, const std::string& AMessage,
                                     const std::string& AMessageAdd, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                     TModalResult ADefButton, int AHelpCtx, const std::string& ALegendButton) {
    // The user name comes from the caller, so this box needs no current state.
    TRecMessageParams p = Params(AUser, ATitle, AMessage, AMessageAdd, AType, AButtons, ADefButton, AHelpCtx);
    p.PLegendButton = ALegendButton;
    return Show(p);
}

TModalResult TRadOzarMessage::MessageDlg(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx) {
    return MensagemDlg_Detalhe(AMessage, ATitle, std::string(), AType, AButtons, ADefButton, AHelpCtx);
}

TModalResult TRadOzarMessage::MensagemDlg(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType,
                                          TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx) {
    return MensagemDlg_Detalhe(AMessage, ATitle, std::string(), AType, AButtons, ADefButton, AHelpCtx);
}

TModalResult TRadOzarMessage::MensagemDlg_Detalhe(const std::string& AMessage, const std::string& ATitle,
                                                  const std::string& AMessageAdd, TMsgDlgType AType,
                                                  TMsgDlgButtons AButtons, TModalResult ADefButton, int AHelpCtx) {
    // The help context is carried by the record of MsgBox only; these boxes leave it at 0.
    const std::string user = TVariables::Require().SystemInformation.User.Name;
    return Show(Params(user, ATitle, AMessage, AMessageAdd, AType, AButtons, ADefButton, 0));
}

TModalResult TRadOzarMessage::Mensagem(const std::string& AMessage, const std::string& ATitle,
                                       const std::string& AMessageAdd, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                       TModalResult ADefButton) {
    return MensagemDlg_Detalhe(AMessage, ATitle, AMessageAdd, AType, AButtons, ADefButton, 0);
}

// The greeting put in front is taken off again by FillLines: for user Ana the first line
// "Sr.(a).Ana!" loses "Sr.(a).Ana", then "!", and is deleted, which leaves the question. With
// LogSink the focus is on Yes, so the result is true without anyone being asked.
bool TRadOzarMessage::Pergunta(const std::string& AMessage) {
    const std::string user = TVariables::Require().SystemInformation.User.Name;
    return MensagemDlg("Sr.(a)." + user + "!\r" + AMessage, "Atenção.", TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, 0) == 6;
}

void TRadOzarMessage::ShowMensagem(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType) {
    ShowMensagem_Detalhe(AMessage, std::string(), ATitle, AType);
}

void TRadOzarMessage::ShowMessage(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType) {
    ShowMensagem_Detalhe(AMessage, std::string(), ATitle, AType);
}

void TRadOzarMessage::ShowMessage(const TRecMessageParams& AParams) { Show(AParams); }

void TRadOzarMessage::ShowMensagem_Detalhe(const std::string& AMessage, const std::string& AMessageAdd,
                                           const std::string& ATitle, TMsgDlgType AType) {
    Show(Params(CurrentUserOrEmpty(), ATitle, AMessage, AMessageAdd, AType, {TMsgDlgBtn::mbOK}, 0, 0));
}

void TRadOzarMessage::MsgBoxPadrao(TMensagemPadrao AMessage, const std::string& AMessageAdd, const std::string& ATitle,
                                   TMsgDlgType AType) {
    ShowMensagem_Detalhe(MensagemPadraoText(AMessage), AMessageAdd, ATitle, AType);
}

// Any value other than mpCodigoNaoLocalizado gets the second text, so a new enum member needs its
// own case here.
std::string TRadOzarMessage::MensagemPadraoText(TMensagemPadrao AMessage) {
    return AMessage == TMensagemPadrao::mpCodigoNaoLocalizado ? "Código não localizado." : "Digite um valor válido.";
}

// ---- what a box shows ----

std::vector<std::string> TRadOzarMessage::FillLines(const std::string& AText, const std::string& AUser) {
    // Removing line feeds first makes CR LF count as one break; a line feed alone breaks nothing,
    // so "a\nb" becomes "ab".
    std::string text;
    for (char c : AText)
        if (c != '\n') text += c;
    std::vector<std::string> lines;
    // The piece is stored before the end is tested, so there is at least one line and lines[0]
    // below is valid. A trailing carriage return gives an empty last line.
    for (size_t start = 0;;) {
        const size_t cr = text.find('\r', start);
        lines.push_back(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
        if (cr == std::string::npos) break;
        start = cr + 1;
    }

    const std::string trimmedFirst = Trim(lines[0]);
    // Work is done on code points, so that erasing one element removes a whole accented letter and
    // not one byte of it.
    std::u32string s = TTextCodec::Utf8ToCodePoints(lines[0]);
    size_t lead = 0;
    while (lead < s.size() && s[lead] <= U' ') ++lead;
    s.erase(0, lead);
    // A greeting of the user at the start, compared in upper case.
    const std::u32string upper = TTextCodec::Utf8ToCodePoints(TRadOzarStrings::SpecialUpperCase(TTextCodec::CodePointsToUtf8(s)));
    // At most one greeting is removed. With an empty user name the bare greeting still matches.
    for (const char* greeting : {"Sr(a).", "Sr(a). ", "Sr.(a). ", "Sr.(a).", "Sr(a) "}) {
        const std::u32string prefix =
            TTextCodec::Utf8ToCodePoints(TRadOzarStrings::SpecialUpperCase(std::string(greeting) + AUser));
        // A text shorter than the prefix is compared up to its own end and simply differs.
        if (upper.compare(0, prefix.size(), prefix) == 0) {
            // The length is counted in upper case but erased from the original text, so
            // SpecialUpperCase has to keep the number of code points.
            s.erase(0, prefix.size());
            break;
        }
    }
    // The text starts with a letter.
    static const std::u32string kLetters = U"ABCDEFGHIJJKLMNOPQRSTUVWXYZÇÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÑÝ";
    // Digits and signs are dropped too: "3 itens" becomes "itens", and a first line of "123" ends
    // up empty.
    while (!s.empty()) {
        const std::u32string first =
            TTextCodec::Utf8ToCodePoints(TRadOzarStrings::SpecialUpperCase(TTextCodec::CodePointsToUtf8(s.substr(0, 1))));
        if (!first.empty() && kLetters.find(first[0]) != std::u32string::npos) break;
        s.erase(0, 1);
    }
    const std::string result = Trim(TTextCodec::CodePointsToUtf8(s));
    // An unchanged first line keeps its own outer blanks and gets none added, and an empty text
    // stays as one empty line. Otherwise "Sr(a). Ana, salvo" for Ana becomes "salvo ".
    if (result != trimmedFirst) {
        if (result.empty())
            lines.erase(lines.begin());
        else
            lines[0] = result + " ";
    }
    return lines;
}

// Exact names are tried before the prefixes; a name with X in fourth place that fits neither comes
// back in upper case.
std::string TRadOzarMessage::PictureName(const std::string& AName) {
    const std::string name = Upper(AName);
    // The size test must come first, since name[3] is read right after it.
    if (name.size() < 4 || name[3] != 'X') return name;
    if (name == "BTNX_PAGTOEXTRA") return "BTN_PAGTOEXTRA";
    if (name == "BTNX_DAMORCAMENTARIA" || name == "BTNX_DAMEXTRAORCAMENTARIA" || name == "BTNX_CHEQUE" ||
        name == "BTNX_CONTRACHEQUE")
        return "BTN_IMPRIMIR";
    if (name == "BTNX_GRAVALAYOUT") return "BTN_GRAVAR";
    if (name == "BTNX_LAYOUTS") return "BTN_VISUALIZAR";
    // The first matching prefix wins, so a longer prefix would have to stand before a shorter one
    // that it begins with.
    static const std::pair<const char*, const char*> kPrefixes[] = {
        {"BTNX_CARREGAR", "BTN_CARREGAR"}, {"BTNX_INICIAR", "BTN_AVANCAR"},   {"BTNX_AVANCAR", "BTN_AVANCAR"},
        {"BTNX_FECHAR", "BTN_SAIR"},       {"BTNX_VOLTAR", "BTN_VOLTAR"},     {"BTNX_CANCELAR", "BTN_CANCELAR"},
        {"IMGX_LOGOXV", "IMG_LOGOXV"},     {"IMGX_FUNCOES", "IMG_FUNCOES"},   {"IMGX_ASSISTENTE", "IMG_ASSISTENTE"},
        {"BTNX_OK", "BTN_OK"},
    };
    for (auto& [prefix, picture] : kPrefixes)
        if (StartsWith(name, prefix)) return picture;
    return name;
}

// Answer buttons must be added before page buttons, because focus index 0 is meant for the first
// answer button.
TMessageBox TRadOzarMessage::BuildBox(const TRecMessageParams& p) {
    TMessageBox box;
    box.Caption = p.PTitle;
    box.Title = "Sr.(a). " + p.PUser + ", Atenção!";
    box.Message = FillLines(p.PMessage, p.PUser);
    box.MoreInfo = FillLines(p.PMessageAdd, p.PUser);
    box.DebugTrace = p.PMessageDebugTrace;
    switch (p.PType) {
        case TMsgDlgType::mtWarning: box.Icon = "Img_Msg_Atencao"; break;
        case TMsgDlgType::mtError: box.Icon = "Img_Msg_Erro"; break;
        case TMsgDlgType::mtConfirmation: box.Icon = "Img_Msg_Pergunta"; break;
        case TMsgDlgType::mtCustom: box.IconVisible = false; break;
        case TMsgDlgType::mtInformation: break;
    }
    box.FontMessage = p.PFontMessage;
    box.Width = p.PWidth;
    box.Height = p.PHeight;

    // Next free left edge. With Yes, No, details, a trace and type mtError the lefts are 6, 94,
    // 182, 270 and 359.
    int left = kTemplateLeft;
    auto add = [&box, &left](const std::string& name, const std::string& caption, TModalResult tag, bool page,
                             int width, int advance) {
        box.Buttons.push_back({name, caption, PictureName(name), tag, left, width, page, true});
        left += advance;
    };
    for (const TAnswerButton& b : kAnswerButtons)
        if (p.PButtons.Contains(b.member)) add(b.name, b.caption, b.tag, false, kTemplateWidth, kTemplateWidth + 3);
    // Advances by 0 because it is hidden: the next page button takes the same place.
    add("BTN_VOLTAR", "&Voltar", 0, true, kTemplateWidth, 0);
    box.Buttons.back().Visible = false;
    if (!IsBlank(p.PMessageAdd)) add("BTN_DETALHES", "&Detalhes", 0, true, kTemplateWidth, kTemplateWidth + 3);
    if (!IsBlank(p.PMessageDebugTrace)) add("BTN_DEBUGTRACE", "De&bug/Trace", 0, true, kTemplateWidth, kTemplateWidth + 4);
    if (p.PType == TMsgDlgType::mtWarning || p.PType == TMsgDlgType::mtError)
        add("BTN_SUPORTE", "&Atendimento ao Cliente", 0, true, 2 * kTemplateWidth, 2 * kTemplateWidth + 3);

    // Tag 0 means no default was asked for. A tag that no answer button carries leaves Focus at
    // -1, and DefaultResult then gives 0.
    if (p.PDefButton == 0) {
        box.Focus = box.Buttons.empty() ? -1 : 0;
    } else {
        for (size_t i = 0; i < box.Buttons.size(); ++i)
            if (!box.Buttons[i].PageButton && box.Buttons[i].Tag == p.PDefButton) {
                box.Focus = static_cast<int>(i);
                break;
            }
    }
    return box;
}
