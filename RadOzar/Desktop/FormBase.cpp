/*
 * Builds forms, gives their controls a common look and switches those controls between viewing and
 * editing. MakeForm creates a form, applies its settings, starts it through its reflected methods
 * and shows it; starting leads to the look pass, which walks the child widgets, builds property
 * rules for each one by framework class name and tag, and applies them. The edit-state pass runs
 * separately and reads the same tags, so the look pass has to come first. Colours come from the
 * current TVariables, and the image-name dictionary exists only while a look pass runs. Focus
 * changes are followed from initialization to finalization, and FFinalized keeps finalization to
 * one run.
 */
#include "RadOzar/Desktop/FormBase.h"

#include "RadOzar/Desktop/Controls.h"
#include "RadOzar/RttiClass.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using platform::text::Upper;

namespace {

// A plain search of the list, so an empty list gives false.
bool IsOneOf(TInitializeMode m, std::initializer_list<TInitializeMode> modes) {
    return std::find(modes.begin(), modes.end(), m) != modes.end();
}

// These two tags take a control out of both passes: no rules are built for it and its enabled
// state is left alone. Its children are still visited, because the passes walk a flat list of
// descendants and test each tag separately.
bool SkipTag(int tag) { return tag == 444 || tag == -1; }

// The result can be null when there is no current TVariables, so callers test it before use.
TVariables* Vars() { return TVariables::Current(); }
// The colour is chosen by a pointer to member, so one helper serves all the colour fields. Without
// variables it gives 0, which ToQColor turns into black.
TColor VarColor(TColor TVariables::*field) { return Vars() ? Vars()->*field : 0; }

// The framework classes of the rules and the kinds of value some rules take from the variables.
const std::vector<std::string> kEdits = {"TEdit", "TRadioGroup", "TDBRadioGroup", "TDBEdit", "TDBAdvEdit",
                                         "TLabeledEdit", "TAdvEdit", "TMaskEdit", "TAdvSmoothDatePicker",
                                         "TDBAdvSmoothDatePicker", "TAdvDateTimePicker", "TAdvMoneyEdit",
                                         "TDBAdvMoneyEdit", "TMemo", "TDBMemo"};

// The list comes in by value, so kEdits is copied and stays as it was. Duplicates are kept, which
// does no harm because rules only search the list.
std::vector<std::string> Plus(std::vector<std::string> a, std::initializer_list<const char*> b) {
    for (const char* s : b) a.push_back(s);
    return a;
}

// Runs a local loop until the widget is hidden or closed (the modal show of a plain widget).
class TUntilHidden : public QObject {
public:
    // Only a reference is kept, so the loop must outlive this filter. MakeForm declares the loop
    // first, which makes it the last of the two to be destroyed.
    explicit TUntilHidden(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Hide is watched as well as Close because a form can end its modal run by hiding itself
        // without being closed.
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) loop_.quit();
        // Returning false lets the event go on to the widget, which still handles its own hide or
        // close.
        return false;
    }

private:
    QEventLoop& loop_;
};

// The tab painter of page controls: the tabs of pages named with "ESOCIAL" in blue with white text.
class TPageControlTabStyle : public QProxyStyle {
public:
    explicit TPageControlTabStyle(QTabBar* bar) : bar_(bar) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_TabBarTabShape && bar_) {
            // The style option is not asked for a tab number, so the tab is found from the centre
            // of the rectangle being drawn. The result is -1 when no tab lies there.
            const int index = bar_->tabAt(option->rect.center());
            // The mark is the tab data that ApplyPropertyRules sets from the page's object name,
            // so changing the tab's caption does not affect the colour.
            if (index >= 0 && bar_->tabData(index).toString() == "ESOCIAL") {
                painter->fillRect(option->rect, QColor("#0069A0"));
                // Returning here replaces only the tab's shape. The label is a separate control
                // element and still goes to the base style, which uses the white text colour set
                // on the bar.
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // A guarded pointer, so a style that is still in use after its bar has gone falls back to the
    // base drawing.
    QPointer<QTabBar> bar_;
};

void SetWidgetColor(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    // The palette is copied, changed in one role and set back, so the other roles keep their
    // colours.
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
    // Without this a child widget may show its parent's background in place of the new colour.
    w->setAutoFillBackground(true);
}

}  // namespace

// ---- life ----

TRadOzar::TRadOzar(QWidget* AParent) : QWidget(AParent), FFormConfig(std::make_unique<TFormConfig>()) {
    // FrameworkClassName reads this property before the Qt class name, so a form counts as
    // "TRadOzar" unless something later writes another name.
    setProperty("radozarClass", "TRadOzar");
    // The three modes listed here survive construction; any other start value becomes eimOnCreate.
    // AfterConstruction relies on that value to recognise a form that was built directly and still
    // needs its Initialize.
    if (!IsOneOf(FFormConfig->InitializeMode, {TInitializeMode::eimModulesMasterView,
                                               TInitializeMode::eimModulesMnLandscapeView,
                                               TInitializeMode::eimChamaFormularioClick}))
        FFormConfig->InitializeMode = TInitializeMode::eimOnCreate;
    FResultTemp = std::make_unique<TRadOzarExDict>();
    FReportConfig = std::make_unique<TReportConfig>();
}

TRadOzar::~TRadOzar() {
    // Both objects are released before the finalization below, so an OnFinalize callback that runs
    // from the destructor no longer finds them.
    FResultTemp.reset();
    FReportConfig.reset();
    // The derived form is gone: only the base's own finalization can run here.
    if (!FFinalized) {
        // The flag is skipped over when FinalizeForm has already run, so the OnFinalize callback
        // is not called a second time. Code that needs a derived Finalize must call FinalizeForm
        // while the derived form still exists.
        FFinalized = true;
        TRadOzar::Finalize();
    }
}

void TRadOzar::FinalizeForm() {
    if (FFinalized) return;
    // Set before the call, so that a callback which leads back here returns at once and does not
    // finalize again.
    FFinalized = true;
    Finalize();
}

// Works out the area to centre in, then moves the form there. Positions without a case are only
// recorded, because the area stays invalid and the move is skipped.
void TRadOzar::SetPosition(TPosition AValue) {
    FPosition = AValue;
    setProperty("Position", static_cast<int>(AValue));
    QRect area;
    switch (AValue) {
        case TPosition::poMainFormCenter:
        case TPosition::poOwnerFormCenter:
            // The owner is the top-level window of the parent. A form without a parent falls
            // through and is centred on the screen's available area.
            if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
                area = owner->geometry();
                break;
            }
            [[fallthrough]];
        case TPosition::poScreenCenter:
        case TPosition::poDesktopCenter:
            // The form's own screen is preferred to the primary one. Desktop centring spans all
            // the screens of the virtual desktop, while screen centring leaves out areas such as
            // the task bar.
            if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
                area = AValue == TPosition::poDesktopCenter ? screen->virtualGeometry() : screen->availableGeometry();
            break;
        default: break;
    }
    // For a 400 by 300 form in an area of 1000 by 800 at 0,0, the centre is 499,399 and the form
    // moves to 299,249. The current size is used, so a later resize leaves the form off centre.
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void TRadOzar::SetFormStyle(TFormStyle AValue) {
    FFormStyle = AValue;
    setProperty("FormStyle", static_cast<int>(AValue));
    const bool onTop = AValue == TFormStyle::fsStayOnTop;
    // Only stay-on-top has an effect on the window; the other styles are just recorded. When the
    // flag already matches, the window is left untouched and does not flicker.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Visibility has to be read before the flag changes, since afterwards the window is hidden
        // and its former state is lost.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown) show();  // changing the flags hides a window
    }
}

void TRadOzar::AfterConstruction(const TArrayValue& AParams) {
    // A reference into the configuration, so the assignment below changes the form's stored mode.
    TInitializeMode& mode = FFormConfig->InitializeMode;
    if (!IsOneOf(mode, {TInitializeMode::eimModulesMasterView, TInitializeMode::eimModulesMnLandscapeView,
                        TInitializeMode::eimChamaFormularioClick}))
        mode = mode == TInitializeMode::eimOnCreate ? TInitializeMode::eimLocal : TInitializeMode::eimChamaFormularioClick;
    // A form built directly goes from eimOnCreate to eimLocal and is initialized here. In other
    // modes nothing runs, and the form is left for its creator to initialize. A second call turns
    // eimLocal into eimChamaFormularioClick, so it does not initialize again.
    if (mode == TInitializeMode::eimLocal) Initialize(AParams);
}

void TRadOzar::InitializeParams(const TMetaValue& AParams) {
    // Unpacks the TFormParams wrapper that MakeForm uses for its arguments. An object of another
    // type, or none, gives an empty parameter list and not an error.
    auto* params = dynamic_cast<TFormParams*>(AParams.Object());
    Initialize(params ? params->Params : TArrayValue());
}

// The base takes no notice of the parameters. The cast names the widget overload explicitly, so
// the form passes itself as the sender to style.
void TRadOzar::Initialize(const TArrayValue&) { Initialize(static_cast<QWidget*>(this)); }

void TRadOzar::Initialize(QWidget* ASender) {
    SetWidgetColor(ASender, QPalette::Window, ToQColor(VarColor(&TVariables::CorFundoJanela)));
    ApplyFormDefaults(ASender);
    ASender->setWindowIcon(QApplication::windowIcon());
    // Created only when missing, so initializing again keeps results and report settings that the
    // form already holds.
    if (!FResultTemp) FResultTemp = std::make_unique<TRadOzarExDict>();
    if (!FReportConfig) FReportConfig = std::make_unique<TReportConfig>();
    // The old connection is dropped first. Otherwise a second Initialize would leave two hooks
    // running and only the newer one could be disconnected later.
    QObject::disconnect(FFocusHook);
    // Passing this as the context object ends the connection with the form, so the lambda cannot
    // run on a destroyed one.
    FFocusHook = QObject::connect(qApp, &QApplication::focusChanged, this,
                                  [this](QWidget*, QWidget* now) { ActiveControlChanged(now); });
    TDMResourcesGeral::Instance();
}

// The variant for an embedded frame: it styles the frame's children but leaves the window colour
// and icon alone. It shares FFocusHook with Initialize, so this object has one focus connection
// whichever of them ran last.
void TRadOzar::InitializeFrame(QWidget* AFrame) {
    ApplyFormDefaults(AFrame);
    QObject::disconnect(FFocusHook);
    FFocusHook = QObject::connect(qApp, &QApplication::focusChanged, this,
                                  [this](QWidget*, QWidget* now) { ActiveControlChanged(now); });
}

void TRadOzar::Finalize() {
    // Focus tracking stops before the callback, so focus moves made while the form closes are not
    // recorded.
    QObject::disconnect(FFocusHook);
    if (FFormConfig && FFormConfig->OnFinalize) FFormConfig->OnFinalize(this);
}

void TRadOzar::ActiveControlChanged(QWidget* ANow) {
    // Null arrives when the application loses focus, and is ignored so that the last control is
    // remembered. The window test means that controls are recorded only while this form is the
    // top-level window. Moving from A to B and then reporting B again leaves A as the previous
    // control.
    if (ANow && ANow->window() == this && ANow != FActiveWinControl) {
        FPreviousWinControl = FActiveWinControl;
        FActiveWinControl = ANow;
    }
}

// Walks Qt's focus chain from the given control and focuses the first one that qualifies. If the
// walk comes back to the start, the focus stays where it was.
void TRadOzar::SelectNext(QWidget* ACurControl, bool AGoForward, bool ACheckTabStop) {
    if (!ACurControl) return;
    // The starting control is recorded as active first, so that the focus change that follows
    // makes it the previous one.
    ActiveControlChanged(ACurControl);
    QWidget* owner = ACurControl->parentWidget();
    // The tab-stop test is kept only if the direct parent is one of these forms, a frame or a
    // container that implements ISelectNextContainer.
    const bool framework = owner && (dynamic_cast<TRadOzar*>(owner) || FrameworkClassName(owner) == "TFrame" ||
                                     dynamic_cast<ISelectNextContainer*>(owner));
    // Any other owner: the widget library's own step, without the tab-stop test.
    if (!framework) ACheckTabStop = false;
    QWidget* w = ACurControl;
    // The chain is circular and normally ends at the starting control; the limit of 1000 steps
    // stops the walk if that control is not met again.
    for (int guard = 0; guard < 1000; ++guard) {
        w = AGoForward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == ACurControl) return;
        // Visibility is measured relative to the form's window and not to the screen, so a control
        // can be chosen while the form itself is not shown yet.
        if (w->window() != ACurControl->window() || !w->isEnabled() || !w->isVisibleTo(window())) continue;
        const Qt::FocusPolicy policy = w->focusPolicy();
        // ClickFocus lacks the TabFocus bit and is passed over when tab stops count, while
        // StrongFocus contains it. The "TabStop" rule of the look pass sets one of these two
        // policies.
        if (policy == Qt::NoFocus || (ACheckTabStop && !(policy & Qt::TabFocus))) continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

// ---- the form factory ----

void TRadOzar::MakeForm(QObject*, const std::function<QWidget*()>& AFactory, QWidget*& AReference, TStyleFormShow AShow,
                        const TFormConfig* AFormConfig, const TReportConfig* AReportConfig, const TArrayValue& AParams,
                        QAction* AMenuItem) {
    // Cleared at once, so the caller does not see an old pointer while the new form is being made.
    AReference = nullptr;
    try {
        // The window information is filled before the factory runs, so code in the form's
        // constructor already finds the menu item that opened it. Without a menu item the tag is
        // -1 and the help context 0.
        if (TVariables* vars = Vars()) {
            TWindowInformation& window = vars->SystemInformation.Window;
            window.ViewStates = TViewStates{TViewState::vsView};
            window.MenuItem = AMenuItem;
            window.MenuTag = AMenuItem ? AMenuItem->property("Tag").toInt() : -1;
            window.MenuHelpContext = AMenuItem ? AMenuItem->property("HelpContext").toInt() : 0;
            // Cleared for each form, because the look pass reads it when it styles delete buttons
            // and a value from the previous form would carry over.
            window.ButtonExcluirDestacado = false;
        }
        AReference = AFactory();
        QWidget* form = AReference;
        // Null for a plain widget, which then skips the whole settings block but is still
        // published and shown.
        auto* framework = dynamic_cast<TRadOzar*>(form);
        if (framework) {
            TFormConfig& config = *framework->FFormConfig;
            // Taken before anything moves the form, so that the comparison below is against the
            // designed place.
            const QPoint designed = form->pos();
            // The design's position, style and visibility, unless the settings below give their own.
            config.FormPosition = framework->Position();
            config.FormStyle = framework->FormStyle();
            config.FormVisible = !form->isHidden();
            // A negative start point means not given, and the design fills it: -1 with a designed
            // x of 40 becomes 40. A caller's configuration then replaces both values, negative
            // ones included.
            config.PointStartH = config.PointStartH < 0 ? designed.x() : config.PointStartH;
            config.PointStartV = config.PointStartV < 0 ? designed.y() : config.PointStartV;
            if (AFormConfig) {
                config.NotSetComponentList = AFormConfig->NotSetComponentList;
                config.InitializeMode = AFormConfig->InitializeMode;
                config.OnFinalize = AFormConfig->OnFinalize;
                config.Keys = AFormConfig->Keys;
                config.IDs = AFormConfig->IDs;
                config.Actions = AFormConfig->Actions;
                config.PointStartH = AFormConfig->PointStartH;
                config.PointStartV = AFormConfig->PointStartV;
                config.MenuClick = AFormConfig->MenuClick;
                config.FormPosition = AFormConfig->FormPosition;
                config.FormStyle = AFormConfig->FormStyle;
                config.FormVisible = AFormConfig->FormVisible;
            }
            // The form moves only when both coordinates are given and differ from the design. A
            // single negative coordinate leaves it in place.
            if (config.PointStartH >= 0 && config.PointStartV >= 0 && QPoint(config.PointStartH, config.PointStartV) != designed)
                form->move(config.PointStartH, config.PointStartV);
            // Runs after the move, so a centring position wins over a start point. Each setter is
            // called only for a change, because it acts on the window.
            if (config.FormPosition != framework->Position()) framework->SetPosition(config.FormPosition);
            if (config.FormStyle != framework->FormStyle()) framework->SetFormStyle(config.FormStyle);
            if (config.FormVisible != !form->isHidden()) form->setVisible(config.FormVisible);
        }
        // Published before the reflected calls below, so the form's own start code can already be
        // found through the window information.
        if (TVariables* vars = Vars()) vars->SystemInformation.Window.Form = form;
        // Only a form that already carries a dynamic "MenuItem" property receives the item; others
        // are not given a new property.
        if (AMenuItem && form->dynamicPropertyNames().contains("MenuItem"))
            form->setProperty("MenuItem", QVariant::fromValue(static_cast<QObject*>(AMenuItem)));
        auto* reflected = dynamic_cast<TMetaObject*>(form);
        // The method is looked up first because a form may not have one for reports. The settings
        // go in by reference to a local object, so the form must copy whatever it wants to keep
        // after the call.
        if (AReportConfig && reflected && TRTTIUtils::GetMethod(*reflected, "InitializeReportConfig")) {
            TFormReportParams report;
            report.Config = *AReportConfig;
            TRTTIUtils::MethodCall(*reflected, "InitializeReportConfig", {TMetaValue::Ref(&report)});
        }
        // A landscape-menu form is not initialized here, and a widget without reflection has no
        // method to call. The mode is read now because the caller's configuration may have changed
        // it above.
        const bool landscape =
            framework && framework->FFormConfig->InitializeMode == TInitializeMode::eimModulesMnLandscapeView;
        if (!landscape && reflected) {
            TFormParams params;
            params.Params = AParams;
            TRTTIUtils::MethodCall(*reflected, "Initialize", {TMetaValue::Ref(&params)});
        }
        switch (AShow) {
            case TStyleFormShow::sfsModal: {
                // An MDI child is not a window of its own, so it takes the normal style before it
                // is shown modally.
                if (framework && framework->FormStyle() == TFormStyle::fsMDIChild) framework->SetFormStyle(TFormStyle::fsNormal);
                // Qt applies a new modality only when the window is shown again, so the form is
                // hidden first. This also comes before the filter is installed; otherwise this
                // very hide would ask the loop to quit.
                form->hide();
                // Replaces all the window flags, which makes the form a separate window even when
                // it has a parent.
                form->setWindowFlags(Qt::Window);
                form->setWindowModality(Qt::ApplicationModal);
                QEventLoop loop;
                TUntilHidden until(loop);
                form->installEventFilter(&until);
                form->show();
                // Blocks here while events are still handled, until the filter sees a hide or
                // close. The caller therefore gets control back after the user has finished, with
                // AReference still set.
                loop.exec();
                form->removeEventFilter(&until);
                break;
            }
            case TStyleFormShow::sfsNormal: form->show(); break;
            case TStyleFormShow::sfsNone: break;
        }
    } catch (...) {
        // The caller is left without a pointer to a form that failed to start, and gets the
        // original exception.
        AReference = nullptr;
        throw;
    }
}

// ---- the look pass ----

QColor TRadOzar::ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::string TRadOzar::FrameworkClassName(const QWidget* w) {
    const QVariant own = w->property("radozarClass");
    // An explicit name wins, which lets one Qt class stand for several framework classes with
    // different rules.
    if (own.isValid()) return own.toString().toStdString();
    static const std::pair<const char*, const char*> kMap[] = {
        {"QLineEdit", "TEdit"},        {"QPlainTextEdit", "TMemo"},  {"QTextEdit", "TMemo"},
        {"QLabel", "TLabel"},          {"QCheckBox", "TCheckBox"},   {"QComboBox", "TComboBox"},
        {"QGroupBox", "TGroupBox"},    {"QTableWidget", "TAdvColumnGrid"}, {"QTableView", "TDBGrid"},
        {"QTabWidget", "TPageControl"}, {"QPushButton", "TAdvGlowButton"}, {"QFrame", "TPanel"},
        {"QTreeView", "TTreeView"},    {"QTreeWidget", "TTreeView"}, {"QDateEdit", "TAdvDateTimePicker"},
        {"QDateTimeEdit", "TAdvDateTimePicker"}, {"QDoubleSpinBox", "TAdvMoneyEdit"}, {"QImage", "TImage"},
    };
    // The comparison is with the exact class name and does not follow inheritance. A QLineEdit
    // gives "TEdit", but a subclass with its own meta-object gives its own name unless it carries
    // the property.
    const char* qt = w->metaObject()->className();
    for (auto [from, to] : kMap)
        if (std::strcmp(qt, from) == 0) return to;
    // A class outside the map keeps its Qt name, which stands in none of the rule lists, so no
    // rules are made for it.
    return qt;
}

TRadOzarExDict* TRadOzar::BuildImageNameDict() {
    static const std::pair<const char*, std::vector<const char*>> kTable[] = {
        {"BTN_ATUALIZAR", {"BTN_APLICARINDICE", "BTNATUALIZAR", "BTNX_APLICARINDICE"}},
        {"BTN_SAIR", {"BTN_FECHAR", "BTNCLOSE", "BTNSAIR", "BTNX_FECHAR", "FBSAIR"}},
        {"BTN_AVANCAR", {"BTNAVANCAR", "BTNX_AVANCAR", "BTNX_INICIAR"}},
        {"BTN_CANCELAR", {"BTNCANCEL", "BTNCANCELAR", "BTNX_CANCELAR", "FBCANCELAR"}},
        {"BTN_CARREGAR", {"BTNCARREGAR", "BTNX_CARREGAR"}},
        {"BTN_EXCLUIR", {"BTNDELETE", "BTNEXCLUIR", "FBEXCLUIR"}},
        {"BTN_DESMARCAR", {"BTNDESMARCAR", "BTNX_DESMARCAR"}},
        {"BTN_EDITAR", {"BTNEDIT", "BTNEDITAR", "FBALTERAR"}},
        {"FBPRIMEIRO", {"BTNFIRST", "FBFIRST"}},
        {"BTN_GRAVAR", {"BTNGRAVAR", "BTNSAVE", "BTNX_GRAVALAYOUT", "BTNX_GRAVAR", "FBGRAVAR"}},
        {"BTN_IMPORTAR", {"BTNIMPORTAR", "BTNX_IMPORTAR"}},
        {"BTN_IMPRIMIR", {"BTNIMPRIMIR", "BTNPRINT", "BTNX_CHEQUE", "BTNX_CONTRACHEQUE", "BTNX_DAMEXTRAORCAMENTARIA",
                          "BTNX_DAMORCAMENTARIA", "BTNX_IMPRIMIR", "FBIMPRIMIR"}},
        {"FBULTIMO", {"BTNLAST", "FBLAST", "FBULTIMO"}},
        {"BTN_MAIS", {"BTNMAIS", "BTNX_MAIS"}},
        {"BTN_NOVO", {"BTNNEW", "BTNNOVO", "FBINSERIR"}},
        {"FBPROXIMO", {"BTNNEXT", "FBNEXT"}},
        {"BTN_OK", {"BTNOK", "BTNX_OK"}},
        {"BTN_PAGTOEXTRA", {"BTNPAGTOEXTRA", "BTNX_PAGTOEXTRA"}},
        {"BTN_PESQUISAR", {"BTNPESQUISAR", "BTNSEARCH", "FBPESQUISAR"}},
        {"FBANTERIOR", {"BTNPRIOR", "FBPRIOR"}},
        {"BTN_SELECIONAR", {"BTNSELECIONAR", "BTNX_SELECIONAR"}},
        {"BTN_VISUALIZAR", {"BTNVISUALIZAR", "BTNX_LAYOUTS"}},
        {"BTN_VOLTAR", {"BTNVOLTAR", "BTNX_VOLTAR"}},
        {"IMG_ASSISTENTE", {"IMGASSISTENTE", "IMGX_ASSISTENTE"}},
        {"IMG_FUNCOES", {"IMGBUTTONS", "IMGFUNCOES", "IMGX_FUNCOES"}},
        {"IMG_LOGOXV", {"IMGLOGOXV", "IMGX_LOGOXV"}},
        {"IMG_NAVEGACAO", {"IMGNAVEGACAO", "IMGNAVIGATOR", "IMGX_NAVEGACAO"}},
        {"BTN_VINCULAR", {"BTNVINCULAR"}},
    };
    // A new dictionary replaces and frees the previous one. The form owns it, so the returned
    // pointer is good only until the next call or the reset at the end of ApplyFormDefaults.
    FImageNames = std::make_unique<TRadOzarExDict>();
    // Turns the table round: each alias becomes a key that leads to its image, so "BTNSAIR" and
    // "FBSAIR" both give "BTN_SAIR".
    for (const auto& [image, names] : kTable)
        for (const char* name : names) FImageNames->Info()[name] = image;
    return FImageNames.get();
}

std::string TRadOzar::GetImageName(const std::string& AName, const TRadOzarExDict& ADict) {
    const std::string upper = Upper(AName);
    // The longest key inside the name: the dictionary has no order of its own, and a longer key is the
    // more precise one ("BTNX_OK" before "BTNOK" cannot clash, "FBULTIMO" before "FBLAST" neither).
    std::string best, image;
    for (const auto& [key, value] : ADict.Info())
        if (upper.find(key) != std::string::npos && key.size() > best.size()) {
            best = key;
            image = value;
        }
    // A name without a key comes back in upper case, so a control already named after its image,
    // such as "BTN_SAIR", needs no entry of its own.
    return best.empty() ? upper : image;
}

void TRadOzar::AddPropertyRule(QWidget* AComponent, TPropertyRules& ARules, const std::string& AName,
                               const QVariant& AValue, const std::vector<std::string>& AClasses) {
    std::vector<std::string> classes = AClasses;
    // With a component the class list shrinks to that component's class, or to nothing when the
    // rule is not for it. Without one the full list is kept.
    if (AComponent) {
        const std::string own = FrameworkClassName(AComponent);
        classes.clear();
        if (std::find(AClasses.begin(), AClasses.end(), own) != AClasses.end()) classes.push_back(own);
    }
    if (classes.empty()) return;
    // Rules are only added, so the keys run 1, 2, 3 without gaps and no earlier rule is
    // overwritten.
    const int key = static_cast<int>(ARules.size()) + 1;
    ARules[key] = TWidgetRule{AName, AValue, classes};
}

std::unique_ptr<TPropertyRules> TRadOzar::BuildPropertyRules(QWidget* AComponent, bool ARestrict, bool AReadOnly) {
    auto rules = std::make_unique<TPropertyRules>();
    // Skipped controls get an empty rule set and not a null pointer, so the caller can apply the
    // result without a test.
    if (SkipTag(Tag(AComponent))) return rules;
    QWidget* only = ARestrict ? AComponent : nullptr;
    const int tag = Tag(AComponent);
    const bool readOnlyKind = tag == 2000 || tag == 2100;
    // The tag alone decides the ReadOnly, TabStop and focus-colour rules. The caller's flag joins
    // it for the field colour.
    const bool readOnly = readOnlyKind || AReadOnly;
    const QColor white(Qt::white);
    auto add = [&](const char* name, const QVariant& value, const std::vector<std::string>& classes) {
        AddPropertyRule(only, *rules, name, value, classes);
    };
    const std::vector<std::string> grids = {"TDBAdvGrid", "TAdvColumnGrid"};
    const std::vector<std::string> pickers = {"TAdvSmoothDatePicker", "TDBAdvSmoothDatePicker"};
    const std::vector<std::string> money = {"TAdvMoneyEdit", "TDBAdvMoneyEdit"};
    const std::vector<std::string> glows = {"TAdvGlowButton", "TDBAdvGlowButton"};
    const std::vector<std::string> jvDates = {"TJvDateEdit", "TJvDBDateEdit"};
    add("ActiveCellColor", QColor("#0075B0"), grids);
    add("ActiveCellFont.Color", white, grids);
    add("ActiveCellShow", true, grids);
    add("AllowNumericNullValue", true, pickers);
    add("Appearance.SystemFont", false, glows);
    add("BevelKind", "bkNone", kEdits);
    // Some properties have several rules with different values. Their class lists do not overlap,
    // so a control receives one value and the order of these rules does not matter; a new class
    // must go into just one of the lists.
    add("BorderStyle", "bsNone", {"TDBAdvGrid", "TAdvColumnGrid", "TDBGrid"});
    add("BorderStyle", "bsSingle", Plus(kEdits, {"TJvCalcEdit", "TJvDBCalcEdit", "TJvDateEdit", "TJvDBDateEdit"}));
    add("Button.Ctl3D", true, pickers);
    add("Button.Flat", true, money);
    add("Button.Layout", "blGlyphLeft", money);
    add("Button.NumGlyphs", 2, money);
    add("Button.Width", 15, money);
    add("ButtonStyle", "bsButton", pickers);
    add("ButtonWidth", 20, pickers);
    add("Calendar.Animation", false, pickers);
    add("CharCase", "ecNormal", {"TEdit", "TRadioGroup", "TDBRadioGroup", "TDBEdit", "TDBAdvEdit", "TLabeledEdit", "TAdvEdit"});
    add("CheckOnExit", true, {"TJvDBDateEdit"});
    add("Color", ToQColor(VarColor(&TVariables::CorCampoDesabilitado)), {"TDBGrid"});
    // Read-only fields take the background colour and others the editing colour, so a field with
    // tag 2100 looks locked as soon as the form opens.
    add("Color", ToQColor(VarColor(readOnly ? &TVariables::CorCampoFundo : &TVariables::CorCampoEdicao)),
        Plus(kEdits, {"TJvCalcEdit", "TJvDateEdit", "TJvDBCalcEdit", "TJvDBDateEdit", "TJvDBRichEdit", "TJvComboEdit",
                      "TFlatMemo", "TFlatEdit", "TFlatMaskEdit", "TCheckBox", "TComboBox", "TDBCheckBox", "TDBComboBox",
                      "TJvDBComboBox"}));
    add("ColorFocused", ToQColor(VarColor(readOnlyKind ? &TVariables::CorCampoDesabilitado : &TVariables::CorFoco)),
        {"TFlatMemo", "TFlatEdit", "TFlatMaskEdit"});
    add("ControlLook.FixedGradientFrom", QColor("#53ABCE"), grids);
    add("ControlLook.FixedGradientTo", QColor("#53ABCE"), grids);
    add("Ctl3D", false,
        {"TColumnComboBox", "TEdit", "TGroupBox", "TRadioGroup", "TDBRadioGroup", "TDBEdit", "TDBAdvEdit", "TLabeledEdit",
         "TAdvEdit", "TMaskEdit", "TAdvSmoothDatePicker", "TDBAdvSmoothDatePicker", "TAdvDateTimePicker", "TAdvMoneyEdit",
         "TDBAdvMoneyEdit", "TMemo", "TDBMemo", "TCheckBox", "TDBCheckBox", "TDBComboBox", "TComboBox", "TAdvGroupBox",
         "TTreeView"});
    add("Ctl3D", true, grids);
    add("Cursor", -21, glows);
    add("DefaultHandling", false, {"TAdvEdit", "TDBAdvEdit"});
    add("DisabledColor", ToQColor(VarColor(&TVariables::CorCampoFundo)), jvDates);
    add("DroppedDown", false, {"TJvDBComboBox"});
    add("EditAlign", "eaRight", Plus(pickers, {"TAdvMoneyEdit", "TDBAdvMoneyEdit"}));
    add("EditHeight", 15, {"TColumnComboBox"});
    add("Flat", false, jvDates);
    add("FloatingFooter.BorderColor", white, {"TAdvColumnGrid"});
    add("FloatingFooter.CalculateHiddenRows", true, {"TAdvColumnGrid"});
    add("FixedColor", QColor("#53ABCE"), {"TDBGrid"});
    add("FixedColWidth", 0, {"TAdvColumnGrid"});
    add("FixedRowAlways", true, {"TAdvColumnGrid"});
    add("Font.Color", ToQColor(VarColor(&TVariables::CorCampoFonte)),
        Plus(kEdits, {"TColumnComboBox", "TPanel", "TJvDBCalcEdit", "TJvDBDateEdit", "TJvDBRichEdit", "TPageControl",
                      "TComboBox", "TDBComboBox", "TJvCalcEdit", "TJvDateEdit", "TJvComboEdit", "TFlatMemo", "TFlatEdit",
                      "TFlatMaskEdit", "TCheckBox", "TDBCheckBox"}));
    add("Font.Name", "MS Sans Serif",
        {"TEdit", "TLabel", "TPanel", "TDBEdit", "TDBAdvEdit", "TLabeledEdit", "TAdvEdit", "TMaskEdit", "TColumnComboBox",
         "TAdvSmoothDatePicker", "TDBAdvSmoothDatePicker", "TAdvDateTimePicker", "TAdvMoneyEdit", "TDBAdvMoneyEdit",
         "TMemo", "TDBMemo", "TAdvGlowButton"});
    add("Font.Style", "bold",
        {"TLabel", "TGroupBox", "TCheckBox", "TComboBox", "TDBCheckBox", "TDBComboBox", "TDBEdit", "TDBAdvEdit", "TDBMemo",
         "TDBText", "TEdit", "TJvDateEdit", "TJvDBCalcEdit", "TJvDBComboBox", "TJvDBDateEdit", "TJvDBRichEdit",
         "TMaskEdit", "TAdvEdit", "TJvCalcEdit"});
    add("GridFixedLineColor", white, grids);
    add("GridLineColor", white, grids);
    // ApplyProperty makes this a fixed height, so layouts cannot stretch these single-line fields.
    add("Height", 21,
        {"TEdit", "TDBEdit", "TDBAdvEdit", "TLabeledEdit", "TAdvEdit", "TMaskEdit", "TAdvSmoothDatePicker",
         "TDBAdvSmoothDatePicker", "TAdvDateTimePicker", "TAdvMoneyEdit", "TDBAdvMoneyEdit", "TJvComboEdit",
         "TJvDBDateEdit", "TJvDBCalcEdit", "TXvDateEdit"});
    add("LabelFont.Name", "MS Sans Serif", {"TAdvEdit", "TAdvComboBox"});
    add("Look", "glCustom", grids);
    add("ParentFlat", false, jvDates);
    add("ParentShowHint", false, {"TAdvGlowButton"});
    add("ReadOnly", readOnlyKind,
        {"TRadioGroup", "TDBRadioGroup", "TCheckBox", "TDBCheckBox", "TEdit", "TDBEdit", "TDBAdvEdit", "TJvCalcEdit",
         "TJvDBCalcEdit", "TJvDateEdit", "TJvDBDateEdit", "TComboBox", "TDBComboBox", "TJvDBComboBox", "TRichEdit",
         "TDBRichEdit", "TJvDBRichEdit", "TMaskEdit", "TMemo", "TDBMemo", "TDBGrid"});
    add("ReturnIsTab", true, {"TAdvComboBox"});
    // This cuts a table widget down to two rows, so grids must be filled after the look pass; rows
    // loaded earlier would be lost.
    add("RowCount", 2, grids);
    add("SelectionColor", QColor("#D0E1E8"), grids);
    add("SelectionRectangle", true, {"TAdvColumnGrid"});
    add("SelectionRectangleColor", QColor("#7096D6"), {"TAdvColumnGrid"});
    add("ShowDBIndicator", false, {"TDBAdvGrid"});
    add("ShowHint", false, {"TGroupBox", "TRadioGroup", "TDBRadioGroup", "TPanel", "TAdvGroupBox", "TTreeView"});
    add("ShowHint", true,
        {"TAdvGlowButton", "TDBAdvGrid", "TAdvColumnGrid", "TCheckBox", "TComboBox", "TDBCheckBox", "TDBComboBox",
         "TDBEdit", "TDBAdvEdit", "TDBMemo", "TEdit", "TJvCalcEdit", "TJvDateEdit", "TJvDBCalcEdit", "TJvDBDateEdit",
         "TJvDBRichEdit", "TMaskEdit", "TMemo", "TPageControl"});
    add("SortSettings.Full", false, {"TAdvColumnGrid"});
    add("SortSettings.SortOnVirtualCells", false, {"TAdvColumnGrid"});
    add("Style", "csOwnerDrawVariable", {"TComboBox", "TDBComboBox", "TJvComboBox", "TJvDBComboBox"});
    // The opposite of ReadOnly: a field locked by its tag is left out of tabbing but can still be
    // clicked.
    add("TabStop", !readOnlyKind,
        {"TRadioGroup", "TDBRadioGroup", "TAdvGlowButton", "TCheckBox", "TComboBox", "TDBCheckBox", "TDBComboBox",
         "TDBEdit", "TDBAdvEdit", "TDBMemo", "TEdit", "TJvCalcEdit", "TJvDateEdit", "TJvDBCalcEdit", "TJvDBComboBox",
         "TJvDBDateEdit", "TJvDBRichEdit", "TMaskEdit", "TMemo", "TTreeView", "TAdvEdit"});
    // Overwrites whatever "Tag" property the design gave these classes. The edit-state pass takes
    // 5000 to mean enabled both while viewing and while editing.
    add("Tag", 5000, {"TLabel", "TPageControl", "TDBAdvGrid", "TAdvColumnGrid"});
    add("Transparent", true, {"TLabel", "TGroupBox", "TDBText"});
    return rules;
}

namespace {

// Sets one rule on a widget: the Qt form of the properties that Qt widgets have; the value is also kept
// as the widget's dynamic property of that path, so that the pass's outcome can be read back.
void ApplyProperty(QWidget* w, const std::string& path, const QVariant& v) {
    // A path without a branch below ends here as a stored value. The capital first letter keeps
    // these names apart from Qt's own properties, such as readOnly.
    w->setProperty(path.c_str(), v);
    if (path == "Color") {
        // Text fields paint their background from Base and button-like controls from Button, so
        // both roles are set to cover either kind.
        SetWidgetColor(w, QPalette::Base, v.value<QColor>());
        SetWidgetColor(w, QPalette::Button, v.value<QColor>());
    } else if (path == "Font.Color") {
        QPalette pal = w->palette();
        // Edits draw with Text while labels and captions use WindowText, so the one font colour is
        // put in both.
        pal.setColor(QPalette::Text, v.value<QColor>());
        pal.setColor(QPalette::WindowText, v.value<QColor>());
        w->setPalette(pal);
    } else if (path == "Font.Name") {
        QFont f = w->font();
        f.setFamily(v.toString());
        w->setFont(f);
    } else if (path == "Font.Style") {
        QFont f = w->font();
        f.setBold(v.toString() == "bold");
        w->setFont(f);
    } else if (path == "Height") {
        // Sets both the minimum and the maximum height.
        w->setFixedHeight(v.toInt());
    } else if (path == "ReadOnly") {
        // Each kind of text widget has its own setter and shares no base class for it. Item views
        // have no read-only state, so their edit triggers are taken away or set to double click.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(v.toBool());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(v.toBool());
        else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setReadOnly(v.toBool());
        else if (auto* t = qobject_cast<QAbstractItemView*>(w))
            t->setEditTriggers(v.toBool() ? QAbstractItemView::NoEditTriggers : QAbstractItemView::DoubleClicked);
    } else if (path == "TabStop") {
        // ClickFocus keeps the control usable with the mouse while Tab and SelectNext pass over
        // it.
        w->setFocusPolicy(v.toBool() ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (path == "Cursor") {
        // The rule's number is not interpreted: the pointing hand is set whatever it is.
        w->setCursor(Qt::PointingHandCursor);
    } else if (path == "BorderStyle") {
        // Only widgets derived from QFrame have a frame shape. QLineEdit is not one of them, so
        // there the value is just stored.
        if (auto* f = qobject_cast<QFrame*>(w)) f->setFrameShape(v.toString() == "bsNone" ? QFrame::NoFrame : QFrame::Box);
    } else if (path == "FixedColWidth") {
        // The row header plays the part of the fixed column, so a width of 0 hides it.
        if (auto* t = qobject_cast<QTableView*>(w)) t->verticalHeader()->setVisible(v.toInt() > 0);
    } else if (path == "RowCount") {
        if (auto* t = qobject_cast<QTableWidget*>(w)) t->setRowCount(v.toInt());
    }
}

}  // namespace

void TRadOzar::ApplyPropertyRules(QWidget* c, const TPropertyRules& ARules, const TRadOzarExDict& ADict) {
    try {
        if (c->objectName().toUpper() == "LBL_EMPRESA") SetTag(c, 2000);
        // The general rules go first, and the adjustments for single classes and names below then
        // refine or override them.
        for (const auto& [key, rule] : ARules) ApplyProperty(c, rule.Name, rule.Value);
        const std::string cls = FrameworkClassName(c);
        if (auto* tabs = qobject_cast<QTabWidget*>(c); tabs && cls != "TAdvOfficePager") {
            // Starts at the second page: later pages get tag 1000, which the edit-state pass
            // enables only while editing. Tag 5000 keeps a page out of this, and the first page
            // keeps its own tag.
            for (int i = 1; i < tabs->count(); ++i)
                if (Tag(tabs->widget(i)) != 5000) SetTag(tabs->widget(i), 1000);
            QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < tabs->count(); ++i) {
                // Removes the shortcut marks, so "&Dados" is shown as "Dados".
                tabs->setTabText(i, tabs->tabText(i).remove('&'));
                if (!tabs->widget(i)->objectName().toUpper().contains("ESOCIAL")) continue;
                // This tab data is what TPageControlTabStyle looks for when it draws the tab.
                bar->setTabData(i, "ESOCIAL");
                bar->setTabTextColor(i, Qt::white);
                tabs->widget(i)->setProperty("TabColor", QColor("#0069A0"));
            }
            // The flag is stored on the bar, so running the pass again does not install another
            // style.
            if (!bar->property("PageControlDrawTab").toBool()) {
                auto* style = new TPageControlTabStyle(bar);
                // Setting a style does not hand over its ownership, so the bar is made its parent
                // and deletes it.
                style->setParent(bar);
                bar->setStyle(style);
                bar->setProperty("PageControlDrawTab", true);
            }
            tabs->update();
        }
        if (auto* grid = qobject_cast<QTableWidget*>(c); grid && (cls == "TAdvColumnGrid" || cls == "TDBAdvGrid")) {
            const bool columnGrid = cls == "TAdvColumnGrid";
            if (grid->columnCount() > 0) {
                // The first column becomes a narrow selector with an empty heading. The table owns
                // the new item and deletes the one it replaces.
                grid->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
                // The header's own minimum section would keep the column wider.
                grid->horizontalHeader()->setMinimumSectionSize(std::min(grid->horizontalHeader()->minimumSectionSize(), 16));
                grid->setColumnWidth(0, 16);
            }
            if (columnGrid) grid->setProperty("FixedCols", grid->columnCount() > 1 ? 1 : 0);
            // Every other column: a centred header (column grids), read-only by its tag, else tag 1000 and white.
            for (int col = 1; col < grid->columnCount(); ++col) {
                QTableWidgetItem* header = grid->horizontalHeaderItem(col);
                // A column may have no header item yet; one is created because the alignment and
                // the colour are stored on it.
                if (!header) grid->setHorizontalHeaderItem(col, header = new QTableWidgetItem(QString()));
                if (columnGrid) header->setTextAlignment(Qt::AlignCenter);
                const int tag = radozar::desktop::ColumnTag(grid, col);
                const bool readOnlyColumn = tag == 2000 || tag == 2100;
                // Columns tagged 2000 or 2100 keep their tag, which SetPropertiesExtend reads
                // again later to lock them.
                if (!readOnlyColumn) radozar::desktop::SetColumnTag(grid, col, 1000);
                radozar::desktop::SetColumnReadOnly(grid, col, readOnlyColumn);
                if (!readOnlyColumn) header->setData(radozar::desktop::kColumnColorRole, QColor(Qt::white));
            }
            QFont headerFont("MS Sans Serif");
            grid->horizontalHeader()->setFont(headerFont);
            if (columnGrid) grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        }
        // An office-style pager shows its first page, its change signals held while it switches.
        if (cls == "TAdvOfficePager") {
            const QSignalBlocker quiet(c);
            if (auto* tabs = qobject_cast<QTabWidget*>(c)) tabs->setCurrentIndex(0);
            else if (auto* stack = qobject_cast<QStackedWidget*>(c)) stack->setCurrentIndex(0);
        }
        // Calculator and date edits of the extra pack get their button glyphs.
        const char* glyph = cls == "TJvCalcEdit" || cls == "TJvDBCalcEdit"   ? "EDTVALOR"
                            : cls == "TJvDateEdit" || cls == "TJvDBDateEdit" ? "EDTDATA"
                                                                             : nullptr;
        if (glyph) {
            const QPixmap pixmap = radozar::desktop::ImagePixmap(glyph, 1);
            // When the picture is not available the edit stays as it is, without a glyph property
            // or button.
            if (!pixmap.isNull()) {
                c->setProperty("Glyph", QString(glyph));
                // The flag stops a second pass from adding another glyph button to the same edit.
                if (auto* edit = qobject_cast<QLineEdit*>(c); edit && !edit->property("GlyphAction").toBool()) {
                    edit->addAction(QIcon(pixmap), QLineEdit::TrailingPosition);
                    edit->setProperty("GlyphAction", true);
                }
            }
        }
        if (auto* label = qobject_cast<QLabel*>(c)) {
            const std::string image = GetImageName(c->objectName().toStdString(), ADict);
            // Only labels whose resolved name starts with "IMG" act as pictures. "imgx_funcoes"
            // resolves to "IMG_FUNCOES", which the table below changes to the picture
            // "FUNDORODAPE".
            if (image.rfind("IMG", 0) == 0) {
                static const std::pair<const char*, const char*> kRenamed[] = {{"IMG_NAVEGACAO", "FUNDONAVEGACAO"},
                                                                               {"IMG_LOGOXV", "MARCADAGUA"},
                                                                               {"IMG_ASSISTENTE", "LATERAL_ASSISTENTE"},
                                                                               {"IMG_FUNCOES", "FUNDORODAPE"}};
                std::string name = image;
                for (auto [from, to] : kRenamed)
                    if (name == from) name = to;
                const QPixmap pixmap = radozar::desktop::ImagePixmap(name, 1);
                // A picture that was not found leaves the label's present content in place.
                if (!pixmap.isNull()) label->setPixmap(pixmap);
            }
            if (c->objectName().toUpper() == "LBL_EMPRESA") {
                if (TVariables* vars = Vars()) label->setText(QString::fromStdString(vars->SystemInformation.Orvane.Fantasia));
                // Disabled because it only displays the name and takes no input.
                label->setEnabled(false);
                label->setAutoFillBackground(true);
            }
        }
        if (auto* button = qobject_cast<QPushButton*>(c)) {
            const std::string name = Upper(button->objectName().toStdString());
            // The focus is shown as a border; unless its help context is -99999 the glyph sits left of the
            // caption, right of it for the buttons that go forward.
            button->setProperty("FocusType", "ftBorder");
            if (button->property("HelpContext").toInt() != -99999) {
                const std::string image = GetImageName(name, ADict);
                // "BTNX_INICIAR" resolves to "BTN_AVANCAR" and so counts as forward. The other two
                // names have no dictionary entry and match because unknown names come back
                // unchanged in upper case.
                const bool forward = image == "BTN_AVANCAR" || image == "BTNSTART" || image == "BTNCONTINUE";
                button->setProperty("Layout", forward ? "blGlyphRightAdjusted" : "blGlyphLeftAdjusted");
                // Qt places a button's icon before its text, so reversing the direction moves the
                // icon to the right of the caption.
                button->setLayoutDirection(forward ? Qt::RightToLeft : Qt::LeftToRight);
            }
            if (name.rfind("FB", 0) != 0) radozar::desktop::ApplyGlowButtonLook(button);
            std::string picture;
            // "FBCD" must be tested before "FB", which it also starts with; these buttons all take
            // the search picture instead of one based on their own name.
            if (name.rfind("FBCD", 0) == 0) picture = GetImageName("BTNPESQUISAR", ADict);
            else if (name.rfind("FB", 0) == 0) picture = GetImageName(name, ADict);
            else if (button->text() == "BT") {
                // The caption "BT" is only a marker for a small search button, so it is cleared
                // and the picture takes its place.
                button->setText(QString());
                button->setFixedHeight(21);
                // No dictionary key occurs in this name, so it is passed on as "BTPESQUISA".
                picture = GetImageName("BTPesquisa", ADict);
            } else
                picture = GetImageName(name, ADict);
            radozar::desktop::SetButtonPictures(button, picture);
            if ((name == "BTNDELETE" || name.rfind("FBEXCLUIR", 0) == 0 || name.rfind("BTN_EXCLUIR", 0) == 0) && Vars() &&
                Vars()->SystemInformation.Window.ButtonExcluirDestacado) {
                QFont f = button->font();
                f.setBold(true);
                button->setFont(f);
                QPalette pal = button->palette();
                pal.setColor(QPalette::ButtonText, Qt::red);
                button->setPalette(pal);
            }
        }
        if (c->objectName().toUpper() == "PNL_EMPRESA") {
            c->setEnabled(false);
            // Keeps the vertical place but forces the left edge and the width. The height may be
            // larger than 13 but not smaller.
            c->setGeometry(20, c->y(), 96, std::max(c->height(), 13));
        }
    } catch (const std::exception& e) {
        // Passes the failure on to ApplyFormDefaults, which releases the image dictionary before
        // it reports the error.
        platform::RethrowWithMessage(e.what());
    }
}

void TRadOzar::ApplyFormDefaults(QWidget* AForm) {
    try {
        if (AForm->isWindow()) {
            const int tag = Tag(AForm);
            // Both ends count, so 451 and 500 are included. Memos and labels of such a form keep
            // their designed look; the entries stay in the form's configuration, and repeated ones
            // do no harm to the search below.
            if (tag >= 451 && tag <= 500) {
                FFormConfig->NotSetComponentList.push_back("TMemo");
                FFormConfig->NotSetComponentList.push_back("TLabel");
            }
        } else {
            // An embedded form or frame starts at the top left corner of its parent, whatever
            // place it was designed at.
            AForm->move(0, 0);
        }
        TRadOzarExDict* names = BuildImageNameDict();
        // Takes in descendants at all depths but not the form itself. Widgets that Qt creates
        // inside others, such as the line edit of a spin box, are included too.
        for (QWidget* c : AForm->findChildren<QWidget*>()) {
            if (SkipTag(Tag(c))) continue;
            const std::string cls = FrameworkClassName(c);
            const auto& skip = FFormConfig->NotSetComponentList;
            if (std::find(skip.begin(), skip.end(), cls) != skip.end()) continue;
            auto* edit = qobject_cast<QLineEdit*>(c);
            // The read-only state is taken before the rules are applied, because applying them can
            // change it.
            auto rules = BuildPropertyRules(c, true, edit && edit->isReadOnly());
            ApplyPropertyRules(c, *rules, *names);
        }
        FImageNames.reset();
    } catch (const std::exception& e) {
        // Released on failure too, since the dictionary is meant to last for one pass only.
        FImageNames.reset();
        platform::RethrowWithMessage(e.what());
    }
}

// ---- the edit-state pass ----

void TRadOzar::SetPropertiesExtend(QWidget* ASender, bool AInEdit, bool AClearGrid) {
    if (!ASender) return;
    // The colours are read once for the whole pass, so a change of the variables shows only after
    // the next call.
    const QColor fundo = ToQColor(VarColor(&TVariables::CorCampoFundo)), edicao = ToQColor(VarColor(&TVariables::CorCampoEdicao)),
                 fonte = ToQColor(VarColor(&TVariables::CorCampoFonte));
    for (QWidget* c : ASender->findChildren<QWidget*>()) {
        const int tag = Tag(c);
        if (SkipTag(tag)) continue;
        auto setReadOnly = [c](bool ro) {
            if (auto* e = qobject_cast<QLineEdit*>(c)) e->setReadOnly(ro);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(c)) m->setReadOnly(ro);
            else if (auto* t = qobject_cast<QTextEdit*>(c)) t->setReadOnly(ro);
            // Also stored for widgets that have no read-only setter, so the intended state can be
            // read back.
            c->setProperty("ReadOnly", ro);
        };
        // Tag 1000 is enabled only while editing and 3000 only while not; 5000 is enabled and 6000
        // disabled in both states. Tag 2000 stays enabled but read-only and bold, while 2100 is
        // disabled and takes no focus. Other tags keep their present state.
        switch (tag) {
            case 1000: c->setEnabled(AInEdit); break;
            case 2000: {
                setReadOnly(true);
                QFont f = c->font();
                f.setBold(true);
                c->setFont(f);
                break;
            }
            case 2100:
                c->setEnabled(false);
                c->setFocusPolicy(Qt::NoFocus);
                setReadOnly(true);
                break;
            case 3000: c->setEnabled(!AInEdit); break;
            case 5000: c->setEnabled(true); break;
            case 6000: c->setEnabled(false); break;
            default: break;
        }
        const std::string cls = FrameworkClassName(c);
        QPalette pal = c->palette();
        pal.setColor(QPalette::Text, fonte);
        // With editing on, an untagged field gets the editing colour and one tagged 2000 the
        // background colour. With editing off, both get the background colour.
        const bool background = tag == 2000 || tag == 2100 || tag == 6000 || !AInEdit;
        pal.setColor(QPalette::Base, background ? fundo : edicao);
        c->setPalette(pal);
        c->setProperty("Color", background ? fundo : edicao);
        if (cls == "TPanel" || cls == "TAdvPanel" || cls == "TAdvColumnGrid" || cls == "TDBGrid" || cls == "TDBAdvGrid" ||
            cls == "TGroupBox" || cls == "TAdvGroupBox") {
            if (c->objectName().toUpper() == "PNABUSCA" && c->height() < 27) c->setFixedHeight(27);
            // Panels, group boxes and grids keep the editing colour in both states, replacing the
            // one chosen just above.
            c->setProperty("Color", edicao);
            SetWidgetColor(c, QPalette::Base, edicao);
        }
        // Buttons without a tag must work in both states, for example to start or to leave
        // editing.
        if (cls == "TAdvGlowButton" && tag == 0) c->setEnabled(true);
        if (auto* grid = qobject_cast<QTableWidget*>(c); grid && cls == "TAdvColumnGrid") {
            if (AClearGrid) {
                // A grid of 50 rows is first cut to 20, then rows 1 to 19 are emptied, and at last
                // one row remains, or two with a floating footer. The emptying matters for that
                // second row, which would otherwise keep old values; row 0 keeps its items.
                grid->setRowCount(20);
                for (int r = 1; r < 20; ++r)
                    for (int col = 0; col < grid->columnCount(); ++col) delete grid->takeItem(r, col);
                grid->setRowCount(grid->property("FloatingFooterVisible").toBool() ? 2 : 1);
            }
            for (int col = 0; col < grid->columnCount(); ++col) {
                const int columnTag = radozar::desktop::ColumnTag(grid, col);
                radozar::desktop::SetColumnReadOnly(grid, col, columnTag == 2000 || columnTag == 2100);
            }
            grid->setAlternatingRowColors(true);
            QPalette gp = grid->palette();
            // Comes after the general colouring, whose Base colour would otherwise replace the
            // light stripe.
            gp.setColor(QPalette::Base, ToQColor(VarColor(&TVariables::CorZebraClaro)));
            gp.setColor(QPalette::AlternateBase, ToQColor(VarColor(&TVariables::CorZebraEscuro)));
            grid->setPalette(gp);
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(c); tabs && cls == "TPageControl") {
            tabs->setCurrentIndex(0);
            // Children are visited after their parents, so a page's own tag can still change the
            // state given here; a page tagged 5000 is enabled again.
            for (int i = 0; i < tabs->count(); ++i) tabs->widget(i)->setEnabled(AInEdit);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(c))
            if (edit->text().compare(edit->objectName(), Qt::CaseInsensitive) == 0 && !edit->text().isEmpty()) edit->clear();
    }
    auto* form = dynamic_cast<TRadOzar*>(ASender);
    // Focus is placed after the loop, because the enabled states and focus policies set there
    // decide where SelectNext can stop.
    if (!AInEdit) {
        // While viewing, the step starts from the master panel or, without one, from the search
        // panel. The code field is tried only when both are absent, and must be enabled. A sender
        // that is not a TRadOzar gets no step from a panel, since SelectNext belongs to the form.
        QWidget* from = ASender->findChild<QWidget*>("pna_Mestre");
        if (!from) from = ASender->findChild<QWidget*>("pna_Busca");
        if (from && form) form->SelectNext(from, true, true);
        else if (!from)
            if (QWidget* code = ASender->findChild<QWidget*>("Ed_Cod_Mestre"); code && code->isEnabled()) code->setFocus();
    } else if (QWidget* from = ASender->findChild<QWidget*>("pna_Edicao"); from && form) {
        // While editing, the focus goes to the first suitable control after the edit panel in the
        // focus chain; without that panel it is left where it was.
        form->SelectNext(from, true, true);
    }
}
