/*
 * Shows the program's messages as modal dialogs while its sink is installed. Install puts ShowBox
 * in place of the previous sink and Uninstall puts that one back; gMutex guards this exchange,
 * while ShowBox itself takes no lock. On the application's thread ShowBox has BuildBox describe
 * the message, builds a TfrmMessage from the description, runs it and returns its FormResult;
 * elsewhere the message goes to LogSink. The dialog stacks its pages above a footer of fixed
 * height, where answer buttons end it and page buttons change the page and the window's height.
 */
#include "RadOzar/Desktop/MessageView.h"

#include "RadOzar/Desktop/Controls.h"
#include "RadOzar/MessageClass.h"
#include "RadOzar/VariablesClass.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One string with a line break between entries and none after the last; an empty list gives an
// empty string.
QString JoinLines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines) out << Q(l);
    return out.join('\n');
}

// Pixels. kTemplateTop counts from the footer's own top, so a button ends at 44 + 32 = 76, inside
// the footer's 82.
constexpr int kFooterHeight = 82;
constexpr int kTemplateTop = 44, kTemplateHeight = 32;

// The box: the design of "frmMensagem" filled from what TRadOzarMessage::BuildBox says it shows.
class TfrmMessage : public QDialog {
public:
    // Builds the pages first, then measures the text to size the window, then adds the buttons,
    // which may widen it further. The resize comes last because it needs the results of all three.
    explicit TfrmMessage(const TMessageBox& box) {
        setObjectName("frmMensagem");
        setWindowTitle(Q(box.Caption));
        setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setStyleSheet("QDialog#frmMensagem { background: white; }");

        nbtMaster = new QStackedWidget(this);
        nbtMaster->setObjectName("nbtMaster");
        // Page "Message".
        auto* pnlMessage = new QWidget;
        pnlMessage->setObjectName("Message");
        imgMessageLeftInfo = new QLabel(pnlMessage);
        imgMessageLeftInfo->setObjectName("imgMessageLeftInfo");
        imgMessageLeftInfo->setGeometry(7, 5, 93, 85);
        imgMessageLeftInfo->setAlignment(Qt::AlignCenter);
        lblMessageTitle = new QLabel(Q(box.Title), pnlMessage);
        lblMessageTitle->setObjectName("lblMessageTitle");
        QFont title("Trebuchet MS", 12);
        title.setBold(true);
        lblMessageTitle->setFont(title);
        lblMessageTitle->move(110, 6);
        // The label is in no layout, so it takes its size here, after the bold font is set;
        // measured earlier it could cut the title off.
        lblMessageTitle->adjustSize();
        lblMessageText = new QLabel(JoinLines(box.Message), pnlMessage);
        lblMessageText->setObjectName("lblMessageText");
        QFont text(box.FontMessage.empty() ? QString("Trebuchet MS") : Q(box.FontMessage), 10);
        lblMessageText->setFont(text);
        lblMessageText->setWordWrap(true);
        lblMessageText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblMessageText->move(110, 38);
        const QString icon = box.IconVisible ? Q(box.Icon.empty() ? "Img_Msg_Info" : box.Icon) : QString();
        // Without an icon only the title moves left, to x = 7. The text stays at 110, so the width
        // calculation below is the same in both cases.
        if (!box.IconVisible) {
            imgMessageLeftInfo->hide();
            lblMessageTitle->move(imgMessageLeftInfo->x(), lblMessageTitle->y());
        } else {
            imgMessageLeftInfo->setProperty("Picture", icon);
            imgMessageLeftInfo->setPixmap(radozar::desktop::ImagePixmap(icon.toStdString(), 1, QSize(64, 64)));
        }
        // FormButtonAction picks pages by index, so the order of the addWidget calls matters: 0
        // message, 1 more information, 2 support, 3 debug trace. The stack also takes ownership of
        // each page, which is made without a parent.
        nbtMaster->addWidget(pnlMessage);
        // Page "MoreInfo".
        auto* pnlMoreInfo = new QWidget;
        pnlMoreInfo->setObjectName("MoreInfo");
        pnlMoreInfo->setStyleSheet("background: #F2F2FF;");
        auto* mi = new QVBoxLayout(pnlMoreInfo);
        auto* lblMoreInfoTitleInfo = new QLabel(QString::fromUtf8("Mais Informações"), pnlMoreInfo);
        lblMoreInfoTitleInfo->setObjectName("lblMoreInfoTitleInfo");
        lblMoreInfoTitleInfo->setFixedHeight(41);
        memMoreInfo = new QPlainTextEdit(JoinLines(box.MoreInfo), pnlMoreInfo);
        memMoreInfo->setObjectName("memMoreInfo");
        memMoreInfo->setReadOnly(true);
        memMoreInfo->setFont(text);
        mi->addWidget(lblMoreInfoTitleInfo);
        mi->addWidget(memMoreInfo);
        nbtMaster->addWidget(pnlMoreInfo);
        // Page "Atendimento".
        auto* pnlAtendimento = new QWidget;
        pnlAtendimento->setObjectName("Atendimento");
        auto* at = new QVBoxLayout(pnlAtendimento);
        at->addWidget(new QLabel("Atendimento", pnlAtendimento));
        at->addWidget(new QLabel(QString::fromUtf8("Entre em contato com a nossa equipe de suporte\n"
                                                   "através do Atendimento ao Cliente, ou se\n"
                                                   "preferir, diretamente pelo Acesso Remoto."),
                                 pnlAtendimento));
        for (auto [name, caption] : {std::pair{"btnAtendimentoSuporte", "&Suporte On-Line"},
                                     std::pair{"btnAtendimentoRemoto", "&Acesso Remoto"}}) {
            auto* b = new QPushButton(caption, pnlAtendimento);
            b->setObjectName(name);
            b->setFixedSize(116, 32);
            // Contacting the support team leaves the box open; it only stops staying on top.
            QObject::connect(b, &QPushButton::clicked, this, [this] {
                setWindowFlag(Qt::WindowStaysOnTopHint, false);
                show();
            });
            at->addWidget(b);
        }
        nbtMaster->addWidget(pnlAtendimento);
        // Page "DebugTrace".
        auto* pnlDebugTrace = new QWidget;
        pnlDebugTrace->setObjectName("DebugTrace");
        auto* dt = new QVBoxLayout(pnlDebugTrace);
        auto* memDebugTrace = new QPlainTextEdit(Q(box.DebugTrace), pnlDebugTrace);
        memDebugTrace->setObjectName("memDebugTrace");
        memDebugTrace->setReadOnly(true);
        memDebugTrace->setLineWrapMode(QPlainTextEdit::NoWrap);
        dt->addWidget(memDebugTrace);
        nbtMaster->addWidget(pnlDebugTrace);

        pnlFooter = new QWidget(this);
        pnlFooter->setObjectName("pnlFooter");
        pnlFooter->setStyleSheet("QWidget#pnlFooter { background: #F0F0F0; }");

        // Width and height of the message area, then of the window.
        int clientW = 449, clientH = 121;
        const int L = lblMessageText->x();
        const int P = static_cast<int>(std::trunc(1.3 * L));
        // Must be the font given to lblMessageText, or the measured widths would not match the
        // drawn text.
        QFontMetrics fm(text);
        int W = 0;
        for (const auto& line : box.Message) W = std::max(W, fm.horizontalAdvance(Q(line)));
        int labelW = W;
        // A width given by the box wins. Otherwise text that fits beside P (110 * 1.3 = 143) in
        // 449 keeps its own width, and wider text wraps: a widest line of 400 gives a label of 449
        // - 143 = 306, one of 600 gives a window of 610 and a label of 467.
        if (box.Width > 0) {
            labelW = box.Width;
        } else if (P + W > clientW) {
            if (W > 550) clientW = 610;
            else if (W - P > 500) clientW = W + P;
            labelW = clientW - P;
        }
        // Mostly matters for a width the box gave: 400 * 1.3 = 520 is over 449, so the window
        // becomes 530 wide and the label, which ends at 110 + 400 = 510, still fits.
        if (static_cast<int>(std::trunc(1.3 * labelW)) > clientW) clientW = static_cast<int>(std::trunc(1.3 * labelW)) + 10;
        // An empty message measures 0; the label keeps at least one pixel.
        lblMessageText->setFixedWidth(std::max(labelW, 1));
        // Asked only after the width is fixed, since word wrap makes the height depend on it. A
        // negative answer means there is no such height, and the size hint serves instead.
        int labelH = lblMessageText->heightForWidth(lblMessageText->width());
        if (labelH < 0) labelH = lblMessageText->sizeHint().height();
        // The 18 spare pixels go only to a measured height; a height given by the box is used as
        // it is.
        labelH = box.Height > 0 ? box.Height : labelH + 18;
        lblMessageText->setFixedHeight(labelH);
        // A label 60 high needs 38 + 60 + 82 = 180, more than 121, so the window becomes 190 high.
        if (lblMessageText->y() + labelH + kFooterHeight > clientH) clientH = lblMessageText->y() + labelH + kFooterHeight + 10;

        // The buttons, at the positions BuildBox gave them.
        for (const TMessageButton& b : box.Buttons) {
            auto* button = new QPushButton(Q(b.Caption), pnlFooter);
            button->setObjectName(Q(b.Name));
            button->setGeometry(b.Left, kTemplateTop, b.Width, kTemplateHeight);
            QFont f = button->font();
            f.setPointSize(8);
            button->setFont(f);
            button->setProperty("Tag", b.Tag);
            button->setProperty("Picture", Q(b.Picture));
            radozar::desktop::ApplyGlowButtonLook(button);
            radozar::desktop::SetButtonPictures(button, b.Picture);
            button->setVisible(b.Visible);
            // Copied because the click comes later: ShowBox passes a temporary box that is gone
            // before exec runs, so a handler holding a reference to b would read freed memory.
            const TModalResult tag = b.Tag;
            if (b.PageButton)
                QObject::connect(button, &QPushButton::clicked, this, [this, button] { FormButtonAction(button); });
            else
                QObject::connect(button, &QPushButton::clicked, this, [this, tag] {
                    FormResult = static_cast<uint16_t>(tag);
                    accept();
                });
            buttons.push_back(button);
        }
        // Focus is an index into box.Buttons, and buttons has the same order. An index out of
        // range, such as -1, leaves focusButton null and showEvent then sets no focus.
        if (box.Focus >= 0 && box.Focus < static_cast<int>(buttons.size())) {
            buttons[box.Focus]->setDefault(true);
            focusButton = buttons[box.Focus];
        }
        // Widens the window to the last button that will show, leaving a small margin: one at 400
        // with width 90 has its right edge at 489 and needs 495. isVisibleTo is used because
        // isVisible is false for every button until the dialog itself is shown.
        int rightmost = 0;
        for (auto* b : buttons)
            if (b->isVisibleTo(this)) rightmost = std::max(rightmost, b->geometry().right() + 6);
        clientW = std::max(clientW, rightmost);
        resize(clientW, clientH);
        FHeight = clientH;
    }

    // The result of the answer button pressed; 0 until one is.
    uint16_t FormResult = 0;
    QStackedWidget* nbtMaster;
    QPushButton* focusButton = nullptr;

protected:
    // Pages and footer are in no layout, so they are placed here at every size change. The footer
    // keeps its height and the pages take the rest.
    void resizeEvent(QResizeEvent*) override {
        nbtMaster->setGeometry(0, 0, width(), height() - kFooterHeight);
        pnlFooter->setGeometry(0, height() - kFooterHeight, width(), kFooterHeight);
    }
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        // The rest is for the first showing only. A later one must keep the current page and must
        // not take that page's height, 300 for support, as the message page's FHeight.
        if (shown) return;
        shown = true;
        nbtMaster->setCurrentIndex(0);
        FHeight = height();
        if (focusButton) focusButton->setFocus();
        raise();
        activateWindow();
    }

private:
    QPushButton* Find(const char* name) { return findChild<QPushButton*>(name); }

    // Swaps the back button with the three that open a page. Find matches the exact object name,
    // which is the button's Name from the box, and a button the box does not have is skipped.
    void SetPageButtons(bool onMessage) {
        if (auto* b = Find("BTN_VOLTAR")) b->setVisible(!onMessage);
        for (const char* name : {"BTN_DETALHES", "BTN_DEBUGTRACE", "BTN_SUPORTE"})
            if (auto* b = Find(name)) b->setVisible(onMessage);
    }

    // Handles every page button. From any page but the first, a click returns to the message and
    // its height, whichever button was pressed; from the first, the button's name picks the page.
    // The support page leaves the footer buttons as they are, so the same button pressed again
    // leads back.
    void FormButtonAction(QPushButton* sender) {
        if (nbtMaster->currentIndex() != 0) {
            nbtMaster->setCurrentIndex(0);
            SetPageButtons(true);
            resize(width(), FHeight);
        } else {
            const QString name = sender->objectName().toUpper();
            if (name == "BTN_SUPORTE") {
                nbtMaster->setCurrentIndex(2);
                resize(width(), 300);
            } else {
                nbtMaster->setCurrentIndex(name == "BTN_DEBUGTRACE" ? 3 : 1);
                resize(width(), name == "BTN_DEBUGTRACE" ? 500 : 400);
                SetPageButtons(false);
            }
        }
        if (QScreen* screen = this->screen()) {
            const QRect s = screen->geometry();
            move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
        }
    }

    QLabel *imgMessageLeftInfo, *lblMessageTitle, *lblMessageText;
    QPlainTextEdit* memMoreInfo;
    QWidget* pnlFooter;
    std::vector<QPushButton*> buttons;
    // Height of the message page, restored on return from a taller or shorter one; showEvent
    // replaces the computed value with the height the window really has.
    int FHeight = 0;
    bool shown = false;
};

// Blocks its caller until the box closes. Closed without an answer button, for example from the
// title bar, it returns 0.
TModalResult ShowBox(const TRecMessageParams& AParams) {
    // A box of a server thread (a request's) is logged, never shown: no worker waits on a dialog.
    if (!QApplication::instance() || QThread::currentThread() != QApplication::instance()->thread())
        return TRadOzarMessage::LogSink(AParams);
    TfrmMessage form(TRadOzarMessage::BuildBox(AParams));
    form.exec();
    return form.FormResult;
}

std::mutex gMutex;
TRadOzarMessage::TSink gPrevious;
bool gInstalled = false;

}  // namespace

void TRadOzarDesktopMessages::Install() {
    std::lock_guard lock(gMutex);
    // A second call would otherwise save ShowBox as its own predecessor, and Uninstall could no
    // longer bring the first sink back.
    if (gInstalled) return;
    gPrevious = TRadOzarMessage::SetSink(ShowBox);
    gInstalled = true;
}

void TRadOzarDesktopMessages::Uninstall() {
    std::lock_guard lock(gMutex);
    // Without a matching Install there is no saved sink, and the current one must stay.
    if (!gInstalled) return;
    TRadOzarMessage::SetSink(gPrevious);
    gPrevious = nullptr;
    gInstalled = false;
}
