// The framework's desktop forms and controls, driven offscreen: message boxes, date edit, grid search and
// export, thumbnails, the form base and its passes, the PDF viewer and the viewer choice.
#include "DesktopTestSupport.h"

#include "RadOzar/Desktop/Controls.h"
#include "RadOzar/Desktop/FormBase.h"
#include "RadOzar/Desktop/PDFViewer.h"
#include "RadOzar/MessageClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/VariablesClass.h"

#include <gtest/gtest.h>
#include <poppler/qt5/poppler-qt5.h>
#include <zip.h>

#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace desktop_test;
using platform::db::TFieldType;
using platform::db::TMemDataSet;
using platform::db::TValue;

namespace {

// The framework's current variables of a desktop user.
class DesktopForms : public ::testing::Test {
protected:
    // gtest builds the fixture, and with it scope_, before it calls SetUp, so these values go into
    // variables that are already the current ones. The framework writes back into the same object:
    // the MakeForm test reads Window.Form and Window.MenuTag from vars_.
    void SetUp() override {
        vars_.SystemInformation.User.Name = "JOAO";
        // The three colours differ from one another, so a rule that takes the wrong one shows up
        // as a wrong value. The rule sample further down repeats 0x00DDEEFF as a literal for
        // DisabledColor; change both together.
        vars_.CorCampoFundo = 0x00DDEEFF;
        vars_.CorCampoEdicao = 0x00FFFFFF;
        vars_.CorCampoFonte = 0x00000080;
    }
    // Keep vars_ declared above scope_. Members are built in this order and destroyed in reverse,
    // so the scope starts on finished variables and ends before they are gone.
    TVariables vars_;
    TVariables::TScope scope_{vars_};
};

// Precision and scale matter to the ftBCD fields of these tests, which pass 18 and 2; the other
// types leave both at 0.
platform::db::TFieldDef Field(const char* name, TFieldType type, int size, int precision = 0, int scale = 0) {
    platform::db::TFieldDef f;
    f.Name = name;
    f.DataType = type;
    f.Size = size;
    f.Precision = precision;
    f.Scale = scale;
    return f;
}

// Gives null if the box has no stack named nbtMaster. The details test uses the result without a
// check, so renaming the stack crashes that test instead of failing it.
QStackedWidget* Pages(QWidget* box) { return box->findChild<QStackedWidget*>("nbtMaster"); }

}  // namespace

// ---- message boxes ----

TEST_F(DesktopForms, QuestionGreetsTheUserInTheTitleAndAnswersYesOrNo) {
    // A null button means that the box is closed without pressing a button; that has to count as a
    // No.
    struct Case {
        const char* button;
        bool expected;
    };
    for (const Case c : {Case{"BTNX_OK1", true}, Case{"BTN_NAO", false}, Case{nullptr, false}}) {
        QString title, text;
        // The answer must be armed before the question is asked, because Pergunta does not return
        // until the box is closed. The lambda runs inside the event loop of the box, while title
        // and text are still alive, and it reads both labels before the click or close that ends
        // the box.
        auto answered = AnswerNextModal([&](QWidget* box) {
            title = LabelText(box, "lblMessageTitle");
            text = LabelText(box, "lblMessageText");
            if (c.button) Click(box, c.button);
            else box->close();
        });
        // The percent sign at the end has to reach the label unchanged. Text that was taken for a
        // format string on its way to the box would fail the comparison of the label below.
        EXPECT_EQ(TRadOzarMessage::Pergunta("Deseja continuar? 100%"), c.expected);
        EXPECT_TRUE(*answered);
        EXPECT_EQ(title, QString::fromUtf8("Sr.(a). JOAO, Atenção!"));
        EXPECT_EQ(text, QString("Deseja continuar? 100%"));
    }
}

TEST_F(DesktopForms, BoxesShowTheirButtonsInOrderWithTheDefaultFocused) {
    // Each entry pairs an object name with the x position of the button, so that the order of
    // creation and the order on the screen can be checked separately.
    std::vector<std::pair<std::string, int>> buttons;
    QString focused;
    auto answered = AnswerNextModal([&](QWidget* box) {
        // findChildren also returns hidden buttons and those the framework uses for other
        // purposes; visibility and the BTN prefix narrow the list to the answers offered. BTNX_OK1
        // passes the prefix test as well.
        for (auto* b : box->findChildren<QPushButton*>())
            if (b->isVisible() && b->objectName().startsWith("BTN")) buttons.emplace_back(b->objectName().toStdString(), b->x());
        // The box's own focus child: set when it opens, whether or not the window is active yet.
        focused = box->focusWidget() ? box->focusWidget()->objectName() : QString();
        // The picture is taken before the click, since the click closes the box and ends the
        // callback's work.
        Shot(box, "message-box");
        Click(box, "BTN_CANCELAR");
    });
    const TModalResult r = TRadOzarMessage::MsgBox("JOAO", "Gravar", "Sr(a). JOAO, o código 12 foi gravado.", "",
                                                   TMsgDlgType::mtConfirmation,
                                                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 7, 0, "");
    // If the callback did not run, the list is empty and the name of the focused button too.
    // Stopping here gives that cause instead of a row of follow-up failures.
    ASSERT_TRUE(*answered);
    EXPECT_EQ(r, 2);
    // Stops the test before the indexes below could run past the end of the list.
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].first, "BTNX_OK1");
    EXPECT_EQ(buttons[1].first, "BTN_NAO");
    EXPECT_EQ(buttons[2].first, "BTN_CANCELAR");
    // Strictly growing x positions mean left to right without two buttons at the same place: Yes,
    // then No, then Cancel.
    EXPECT_LT(buttons[0].second, buttons[1].second);
    EXPECT_LT(buttons[1].second, buttons[2].second);
    EXPECT_EQ(focused, QString("BTN_NAO"));
}

TEST_F(DesktopForms, WarningsOfferCustomerServiceAndInformationDoesNot) {
    // Each pair is a dialog type and whether the support button is expected with it. Both kinds of
    // box must still offer BTN_OK, which is also what closes them here.
    for (auto [type, support] : {std::pair{TMsgDlgType::mtWarning, true}, std::pair{TMsgDlgType::mtInformation, false}}) {
        bool ok = false, hasSupport = false;
        auto answered = AnswerNextModal([&](QWidget* box) {
            ok = box->findChild<QPushButton*>("BTN_OK") != nullptr;
            auto* s = box->findChild<QPushButton*>("BTN_SUPORTE");
            // A missing button and a hidden one count alike as not offered. The null test comes
            // first, so the visibility is asked only of a button that was found.
            hasSupport = s && s->isVisible();
            Click(box, "BTN_OK");
        });
        TRadOzarMessage::ShowMensagem("Atenção ao prazo.", "Aviso", type);
        EXPECT_TRUE(*answered);
        EXPECT_TRUE(ok);
        EXPECT_EQ(hasSupport, support);
    }
}

TEST_F(DesktopForms, DetailsPageAndBackRestoreTheHeight) {
    int first = 0, details = 0, back = 0;
    QString page;
    bool voltarShown = false;
    // One callback drives the whole visit, because BTN_DETALHES and BTN_VOLTAR leave the box open.
    // mouseClick delivers the press and release before it returns, so each height read after a
    // click belongs to the page just reached. BTN_OK must come last, as it ends the box.
    auto answered = AnswerNextModal([&](QWidget* box) {
        first = box->height();
        Click(box, "BTN_DETALHES");
        details = box->height();
        page = Pages(box)->currentWidget()->objectName();
        voltarShown = box->findChild<QPushButton*>("BTN_VOLTAR")->isVisible();
        Click(box, "BTN_VOLTAR");
        back = box->height();
        Click(box, "BTN_OK");
    });
    TRadOzarMessage::MensagemDlg_Detalhe("Falhou.", "Erro", "linha 1\rlinha 2", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, 0);
    ASSERT_TRUE(*answered);
    EXPECT_EQ(page, QString("MoreInfo"));
    // The height of the details page is a fixed number, while the height of the first page is not
    // prescribed. The test only asks that going back gives the height measured at the start.
    EXPECT_EQ(details, 400);
    EXPECT_TRUE(voltarShown);
    EXPECT_EQ(back, first);
}

TEST_F(DesktopForms, BoxesOfOtherThreadsAreLoggedNotShown) {
    // -1 is not an answer the test expects, so a call that left no result would be noticed. join
    // waits for the thread before r is read, which also keeps the two threads from using r at
    // once. No answer is armed: a call that waited for a click would hang at the join.
    TModalResult r = -1;
    std::thread([&r] {
        r = TRadOzarMessage::MsgBox("JOAO", "", "Pronto.", "", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, 0, "");
    }).join();
    EXPECT_EQ(r, 1);  // the OK button's answer, at once
}

// ---- date edit ----

TEST_F(DesktopForms, DateEditRefusesAnInvalidDateWhenLeftAndKeepsTheFocus) {
    // Two controls are needed so that the focus has somewhere to go when it leaves the date. The
    // form is on the stack and owns its layout and both edits, so nothing has to be deleted by
    // hand.
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* date = new TXvDateEdit(&form);
    auto* other = new QLineEdit(&form);
    layout->addWidget(date);
    layout->addWidget(other);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The parent is a plain QWidget and no look pass has run, so the height of 21 comes from the
    // control itself. The rule table further down gives TXvDateEdit the same height.
    EXPECT_EQ(date->height(), 21);
    EXPECT_TRUE(date->ClearKeyPress);

    date->setFocus();
    EXPECT_TRUE(date->ValidateEdit());  // the untouched mask passes
    // Only digits are typed; the mask supplies the slashes. 31 02 2024 therefore becomes
    // 31/02/2024, the text that the message quotes.
    QTest::keyClicks(date, "31022024");
    QString shown;
    // The date edit reports through a QMessageBox, not through the framework's box with its named
    // labels. The text is therefore read with text() and the box closed with accept().
    auto answered = AnswerNextModal([&](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    // Moving the focus away is what starts the check. The box may open during this call or later
    // from the event loop, so the wait below asks for both: the callback has run and no modal
    // window is left.
    other->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answered && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(shown, QString::fromUtf8("Data inválida: 31/02/2024"));
    // The focus may come back by way of a later event, so the test waits for it instead of asking
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return date->hasFocus(); }, 2000));

    // 2024 is a leap year, so 29/02 exists. The check looks at the calendar and does not merely
    // limit the day of February to 28.
    date->setText("29/02/2024");
    EXPECT_TRUE(date->ValidateEdit());
}

TEST_F(DesktopForms, DateEditThrowsQueuedKeysAwayOnlyWhenAsked) {
    // Both runs show the same invalid date and differ only in ClearKeyPress, so the fate of the
    // queued key depends on that flag alone.
    for (bool clear : {true, false}) {
        QLineEdit target;
        TXvDateEdit date;
        date.ClearKeyPress = clear;
        date.setText("31/02/2024");
        // postEvent puts the key into Qt's queue, which takes over the event object. The key
        // reaches the target when an event loop gets to it, unless something removes it first;
        // this gives ValidateEdit the chance to throw it away.
        QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        auto answered = AnswerNextModal([](QWidget* box) { static_cast<QMessageBox*>(box)->accept(); });
        EXPECT_FALSE(date.ValidateEdit());
        EXPECT_TRUE(*answered);
        // Delivers whatever is still queued. Without this step an empty target could simply mean
        // that the key had not arrived yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(target.text(), clear ? QString() : QString("x")) << "ClearKeyPress " << clear;
    }
}

// ---- grids ----

TEST_F(DesktopForms, GridSearchComparesTrimmedCellsOfEveryListedColumn) {
    QTableWidget grid(1, 3);
    EXPECT_FALSE(TRadOzarDesktop::FindInGrid(&grid, "12", 1, true));  // title row only: no message either
    grid.setRowCount(3);
    // After trimming, rows 1 and 2 both hold 12 in column 1. A search for 12 alone must give the
    // first of them, row 1, although its cell is padded with blanks.
    grid.setItem(1, 1, new QTableWidgetItem(" 12 "));
    grid.setItem(1, 2, new QTableWidgetItem("A"));
    grid.setItem(2, 1, new QTableWidgetItem("12"));
    grid.setItem(2, 2, new QTableWidgetItem("B"));
    EXPECT_EQ(TRadOzarDesktop::FindInGridIndex(&grid, "12", 1, false, false), 1);
    // Value and column are paired by position and all pairs must match in one row. Row 1 has 12
    // but A, row 2 has 12 and B, so the result is 2. With the last argument true the found row
    // also becomes the current one.
    EXPECT_EQ(TRadOzarDesktop::FindInGridIndex(&grid, {"12", "B"}, {1, 2}, false, true), 2);
    EXPECT_EQ(grid.currentRow(), 2);
    // Two values against one column find nothing. The 12 that would match by itself must not count
    // as a hit for the pair.
    EXPECT_EQ(TRadOzarDesktop::FindInGridIndex(&grid, {"12", "B"}, {1}, false, false), -1);
    EXPECT_EQ(TRadOzarDesktop::FindInGridIndex(&grid, "b", 2, false, false), -1);  // case counts
    QString message;
    auto answered = AnswerNextModal([&](QWidget* box) {
        message = LabelText(box, "lblMessageText");
        Click(box, "BTN_OK");
    });
    // Asking for the message opens a modal box, so the answer has to be armed above. The row in
    // the text is the grid's own index: the title row is 0 and the first data row is 1.
    EXPECT_TRUE(TRadOzarDesktop::FindInGrid(&grid, "12", 1, true));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(message, QString::fromUtf8("Esse código já está presente na linha n.º 1"));
}

namespace {

// Returns the unpacked content of one archive entry, or an empty string if the archive cannot be
// opened or has no such entry. The export test asserts that the sheet is not empty, so that its
// checks for absent text cannot pass on a file that was never read.
std::string ZipEntry(const std::string& zipFile, const char* name) {
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
        char buf[4096];
        // The count is signed because zip_fread returns -1 on an error. The loop ends on that as
        // well as on 0 at the end of the entry, so no negative size reaches append.
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

}  // namespace

TEST_F(DesktopForms, ExportWritesTheDatasetFromItsCurrentRecordByFieldType) {
    TMemDataSet ds;
    // The field names matter as well as the types. CPF and CNPJ are filled up with zeros on the
    // left to 11 and 14 digits: 123 becomes 00000000123, and 4567 becomes 00000000004567.
    ds.AddField(Field("CODIGO", TFieldType::ftInteger, 4));
    ds.AddField(Field("NOME", TFieldType::ftString, 60));
    ds.AddField(Field("VALOR", TFieldType::ftBCD, 8, 18, 2));
    ds.AddField(Field("DATA", TFieldType::ftDate, 4));
    ds.AddField(Field("CPF", TFieldType::ftString, 11));
    ds.AddField(Field("CNPJ", TFieldType::ftString, 14));
    // The values follow from i. For the third record the amount is 3750 with exponent -2, that is
    // 37.5, and the date serial is 45323 + 3 = 45326. The fourth record has no date, and the names
    // carry blanks on both sides for the trimming check.
    for (int i = 1; i <= 4; ++i)
        ds.AppendRow({TValue::Int(i), TValue::Text("  Nome " + std::to_string(i) + " "), TValue::Decimal(1250 * i, -2),
                      i == 4 ? TValue::Null() : TValue::Date(45323.0 + i), TValue::Text("123"), TValue::Text("4567")});
    ds.SetRecNo(2);  // the third record: only the third and fourth are written

    // The folder and all that was written into it are removed when dir is destroyed, so the
    // workbook must be read before the test ends.
    QTemporaryDir dir;
    const std::string file = dir.filePath("export.xlsx").toStdString();
    TRecExportGridConfig config;
    config.StringGrid.SetDefault = true;
    config.GridIO.SetDefault = true;
    ASSERT_TRUE(TRadOzarDesktop::ExportExcell(ds, file, config));

    const std::string sheet = ZipEntry(file, "xl/worksheets/sheet1.xml");
    const std::string strings = ZipEntry(file, "xl/sharedStrings.xml");
    ASSERT_FALSE(sheet.empty());
    // The brackets around the text stand for the tags of the XML element, so the whole cell text
    // must match. Nome 3 with a blank left on either side would not be found.
    for (const char* text : {"CODIGO", "NOME", "CPF", "Nome 3", "00000000123", "00000000004567"})
        EXPECT_NE(strings.find(std::string(">") + text + "<"), std::string::npos) << text;
    EXPECT_EQ(strings.find("Nome 2"), std::string::npos);
    EXPECT_EQ(strings.find(" Nome 3"), std::string::npos);  // trimmed
    // Row 1 of the sheet holds the titles, so the third record lands in row 2 and the fourth in
    // row 3. That is why A3 must exist and A4 must not. The number is a plain value in the cell,
    // not an index into the shared strings.
    EXPECT_NE(sheet.find("<c r=\"A2\"><v>3</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<v>37.5</v>"), std::string::npos);
    EXPECT_NE(sheet.find("<v>45326</v>"), std::string::npos);  // 03/02/2024 as a date serial
    EXPECT_EQ(sheet.find("r=\"D3\""), std::string::npos);      // the empty date leaves its cell empty
    EXPECT_NE(sheet.find("r=\"A3\""), std::string::npos);
    EXPECT_EQ(sheet.find("r=\"A4\""), std::string::npos);
    const std::string styles = ZipEntry(file, "xl/styles.xml");
    EXPECT_NE(styles.find("dd/mm/yyyy"), std::string::npos);
    EXPECT_NE(styles.find("<b/>"), std::string::npos);  // the bold titles
}

TEST_F(DesktopForms, GridLooksAndReportEntryPoint) {
    QTableWidget grid(2, 3);
    TModulesLibrary::SetGridsVisual(&grid);
    // QTableWidget has no such properties of its own. Qt keeps them as dynamic properties on the
    // object, where tests and later passes can read them back by name.
    EXPECT_FALSE(grid.property("ShowSelection").toBool());
    EXPECT_TRUE(grid.property("SelectionRectangle").toBool());
    TRadOzarDesktop::DefaultPropertiesAdvColumnGrid(&grid);
    EXPECT_EQ(grid.columnWidth(0), 16);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QString());
    // The cell and the header text are put in so that ClearGrid has something to remove. Column 2,
    // which carries the header Nome, lies outside the two columns left afterwards.
    grid.setItem(1, 1, new QTableWidgetItem("x"));
    grid.setHorizontalHeaderItem(2, new QTableWidgetItem("Nome"));
    TRadOzarDesktop::ClearGrid(&grid, 3, true, true, 2);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.item(1, 1), nullptr);
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QString());
    EXPECT_TRUE(grid.property("FloatingFooterVisible").toBool());
    try {
        // FAIL is reached only if the call returns. The search in the message looks for the error
        // code by itself, so the rest of the wording may change without breaking the test.
        TModulesLibrary::ReportExecute(1, nullptr, TReportPreview::rpReportPreviewTipo01);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Erro - RadOzar.Modules.LibraryClass.001."), std::string::npos);
    }
}

TEST_F(DesktopForms, ControlsOnHiddenPagesGetTheFocusValuesAndTheirButtonsClicks) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* tabs = new QTabWidget(&form);
    layout->addWidget(tabs);
    // The pages are made without a parent because addTab hands them to the tab widget, which
    // deletes them together with the form.
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* secondLayout = new QVBoxLayout(second);
    tabs->addTab(first, "Um");
    tabs->addTab(second, "Dois");
    auto* edit = new QLineEdit(second);
    edit->setObjectName("edtXCodigo");
    secondLayout->addWidget(edit);
    auto* button = new QPushButton("...", second);
    // The name has to be spelled to fit the search below: it must match on the second attempt and
    // not on the first, so that the fallback is what finds the button.
    button->setObjectName("FBCDCodigo");
    secondLayout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // hasFocus is true only in the active window, so the form is activated before the focus is
    // checked.
    form.activateWindow();

    EXPECT_EQ(tabs->currentIndex(), 0);
    // A control on a hidden page cannot receive the focus. The call therefore has to bring the
    // page of the edit to the front first, and the tab index below shows that it did.
    TRadOzarDesktop::SetEditValue(edit, "123", true, false);
    EXPECT_EQ(edit->text(), QString("123"));
    EXPECT_EQ(tabs->currentIndex(), 1);  // the page that hid it is shown
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));

    // "BTN" + "XCodigo" does not exist; then "FBCD" with the name from its fifth character on: "FBCDCodigo".
    tabs->setCurrentIndex(0);
    // The button found is returned after it was clicked. Two names are tried, but the counter must
    // show a single click.
    EXPECT_EQ(TRadOzarDesktop::SearchAndClickAdvGlowButton(edit, 3, "BTN"), button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(TRadOzarDesktop::SearchAndClickAdvGlowButton(edit, 7, "BTN"), nullptr);  // no retry past 6

    // A button held down is "clicked", for itself and for its parent page.
    QWidget idle;
    EXPECT_FALSE(TRadOzarDesktop::ControlCheckClick(&idle));
    // Asked before the button is pressed, so that the later true for the same page can only come
    // from the button inside it.
    EXPECT_FALSE(TRadOzarDesktop::ControlCheckState(second, {TRadOzarDesktop::TControlStateFlag::csClicked}));
    // setDown changes the state of the button without a mouse event and without emitting clicked.
    // This separates the two flags: csClicked follows the button's state, while csLButtonDown
    // stays false as no mouse button is held.
    button->setDown(true);
    EXPECT_TRUE(TRadOzarDesktop::ControlCheckClick(button));
    EXPECT_TRUE(TRadOzarDesktop::ControlCheckClick(second));
    EXPECT_TRUE(TRadOzarDesktop::ControlCheckClick(std::vector<QWidget*>{&idle, second}));
    EXPECT_FALSE(TRadOzarDesktop::ControlCheckState(second, {TRadOzarDesktop::TControlStateFlag::csLButtonDown}));
    button->setDown(false);

    // The edit is on this page. With its tab disabled the page cannot be brought forward, so the
    // focus request must be refused with false.
    tabs->setTabEnabled(1, false);
    EXPECT_FALSE(TRadOzarDesktop::ComponentFocus(edit));
}

// ---- thumbnails ----

TEST_F(DesktopForms, DataAwareControlsEditTheirFieldOnlyWhileTheDatasetIsEdited) {
    using platform::db::TFieldType;
    using platform::db::TValue;
    platform::db::TMemDataSet ds;
    ds.AddField(Field("NOME", TFieldType::ftString, 40));
    ds.AddField(Field("IDADE", TFieldType::ftInteger, 4));
    ds.AddField(Field("SALARIO", TFieldType::ftBCD, 8, 18, 2));
    ds.AddField(Field("ADMISSAO", TFieldType::ftDate, 4));
    // The salary is 100000 with exponent -2, that is 1000,00. The admission date starts as null,
    // so the edits below also cover writing into a field without a value.
    ds.AppendRow({TValue::Text("Ana"), TValue::Int(30), TValue::Decimal(100000, -2), TValue::Null()});
    ds.First();
    TDataSource source(&ds);
    // Declared after the data set and the source, the form is destroyed first. Its edits therefore
    // go away while the source that links them still exists.
    QWidget form;
    auto* name = new QLineEdit(&form);
    auto* age = new QLineEdit(&form);
    auto* salary = new QLineEdit(&form);
    auto* admission = new QLineEdit(&form);
    auto* unbound = new QLineEdit(&form);
    auto* emptyField = new QLineEdit(&form);
    source.Link(name, "NOME");
    source.Link(age, "IDADE");
    source.Link(salary, "SALARIO");
    // The field is named in lower case on purpose of the lookup: GetDBField must still find it and
    // report the name as the data set spells it, ADMISSAO.
    source.Link(admission, "admissao");
    source.Link(emptyField, "");

    // Browsing: no field, the text alone changes.
    EXPECT_FALSE(TRadOzarDesktop::GetDBField(name, false));
    // The return to compare with is in the data set: the edit now shows Bia while the record still
    // holds Ana. Copying the text into the record needs one of the edit states below.
    TRadOzarDesktop::SetEditValue(name, "Bia", false, false);
    EXPECT_EQ(name->text(), QString("Bia"));
    EXPECT_EQ(ds.Value("NOME").AsText(), "Ana");

    // Both states run over the same record, and the second starts from what the first left. Each
    // case writes its value again before reading it, so the order of the states does not matter.
    for (TDataSource::TState state : {TDataSource::TState::dsEdit, TDataSource::TState::dsInsert}) {
        source.State = state;
        auto field = TRadOzarDesktop::GetDBField(admission, false);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->FieldName(), "ADMISSAO");
        struct Case {
            QLineEdit* control;
            const char* text;
            const char* stored;  // AsText of the field afterwards
        } cases[] = {{name, "Bia", "Bia"}, {age, "41", "41"}, {salary, "1234,56", "1234,56"},
                     {admission, "07/09/2021", "07/09/2021"}, {age, "", ""}};
        // The order of the cases counts: age gets 41 first and an empty text last, so IDADE ends
        // as null, which the check after the loop needs. The salary uses a decimal comma on the
        // way in and on the way out.
        for (const Case& c : cases) {
            TRadOzarDesktop::SetEditValue(c.control, c.text, false, false);
            EXPECT_EQ(c.control->text(), QString(c.text));
            // The case holds only the control, so the field name is worked out from it here. A new
            // control in the table needs its own branch, or it would be compared with ADMISSAO.
            EXPECT_EQ(ds.Value(c.control == name ? "NOME" : c.control == age ? "IDADE" : c.control == salary ? "SALARIO" : "ADMISSAO")
                          .AsText(),
                      c.stored)
                << c.text;
        }
        EXPECT_TRUE(ds.Value("IDADE").IsNull());
        // A text the field cannot hold is refused; the field keeps its value.
        EXPECT_THROW(TRadOzarDesktop::SetEditValue(age, "muitos", false, false), std::invalid_argument);
        // IDADE was null before the refused text. Still null afterwards means that the conversion
        // failed before anything was stored.
        EXPECT_TRUE(ds.Value("IDADE").IsNull());
    }
    // Controls without a data field, or with an empty one, have none.
    EXPECT_FALSE(TRadOzarDesktop::GetDBField(unbound, false));
    EXPECT_FALSE(TRadOzarDesktop::GetDBField(emptyField, false));
    EXPECT_FALSE(TRadOzarDesktop::GetDBField(nullptr, false));

    // Read-only exactly while the source edits, inserts or sets a key.
    struct ReadOnlyCase {
        TDataSource::TState state;
        bool readOnly;
    } states[] = {{TDataSource::TState::dsEdit, true},    {TDataSource::TState::dsBrowse, false},
                  {TDataSource::TState::dsInsert, true},  {TDataSource::TState::dsInactive, false},
                  {TDataSource::TState::dsSetKey, true}};
    for (const ReadOnlyCase& c : states) {
        source.State = c.state;
        TRadOzarDesktop::SetDataSetControlsReadOnly(&source);
        // Every linked edit follows the state of the source, including the one that GetDBField
        // gives no field for. The unbound edit was not linked and must stay writable throughout.
        for (QLineEdit* e : {name, age, salary, admission, emptyField}) EXPECT_EQ(e->isReadOnly(), c.readOnly) << int(c.state);
        EXPECT_FALSE(unbound->isReadOnly());
    }
    delete age;  // a control that is gone is no link any more
    // Five edits were linked; without age, name, salary, admission and emptyField remain. The call
    // that follows walks the links again and would use a deleted control if the source had kept
    // it.
    EXPECT_EQ(source.Links().size(), 4u);
    TRadOzarDesktop::SetDataSetControlsReadOnly(&source);
}

TEST_F(DesktopForms, ThumbnailsOfAFolderAreReadWhenFirstDrawn) {
    QTemporaryDir dir;
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(dir.filePath("a.jpg"), "JPG"));
    // PNG is not among the kinds this list shows. The file must be missing from the count and the
    // captions, and the search by its caption further down must give null.
    ASSERT_TRUE(wide.save(dir.filePath("b.PNG"), "PNG"));
    ASSERT_TRUE(wide.save(dir.filePath("c.Gif"), "BMP"));  // the reader goes by content
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the folder is listed.
    std::ofstream(dir.filePath("d.bmp").toStdString()) << "not a picture";
    TPictureList list;
    list.resize(100, 300);
    list.ShowFolder(dir.path().toStdString() + "/*.*");
    // Count() gives the pictures the list holds, count() the rows the widget shows. Outside an
    // update the two must agree; the geometry test shows them apart while an update is open.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.Item(0).Caption, "a.jpg");
    EXPECT_EQ(list.Item(1).Caption, "c.Gif");
    EXPECT_EQ(list.Item(2).Caption, "d.bmp");
    // Listing a folder takes the names alone. The files are opened when the thumbnails are
    // painted, which grab() inside Shot forces, and the counter then goes from 0 to 3, the
    // unreadable file included.
    EXPECT_EQ(list.FilesRead(), 0);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    Shot(&list, "thumbnails");
    EXPECT_EQ(list.FilesRead(), 3);
    EXPECT_FALSE(list.Item(0).Picture.isNull());
    EXPECT_TRUE(list.Item(2).Picture.isNull());  // drawn empty
    // The search ignores case: C.GIF finds the caption c.Gif.
    EXPECT_NE(TRadOzarDesktop::PictureGetByCaption(&list, "C.GIF"), nullptr);
    EXPECT_EQ(TRadOzarDesktop::PictureGetByCaption(&list, "b.PNG"), nullptr);

    TPictureList unbuffered;
    // Without buffering, the pictures are read while the folder is listed, so the counter is
    // already 1 before anything is shown. For the same reason the unreadable d.bmp makes
    // ShowFolder throw instead of becoming an empty thumbnail.
    unbuffered.SetBuffered(false);
    unbuffered.ShowFolder(dir.path().toStdString() + "/*.jpg");
    EXPECT_EQ(unbuffered.FilesRead(), 1);
    EXPECT_THROW(unbuffered.ShowFolder(dir.path().toStdString() + "/*.bmp"), std::runtime_error);
    unbuffered.Add();
    EXPECT_EQ(unbuffered.count(), unbuffered.Count());  // the update ended with the failure
}

TEST_F(DesktopForms, ThumbnailGeometryAndUpdates) {
    // The factor is 64 / 200 = 0.32, which gives 64 by 32, and (64 - 32) / 2 = 16 centres it from
    // the top. The picture of 10 by 10 is not enlarged: (64 - 10) / 2 = 27 on both axes.
    EXPECT_EQ(TPictureList::FitRect(QSize(200, 100), QRect(0, 0, 64, 64)), QRect(0, 16, 64, 32));
    EXPECT_EQ(TPictureList::FitRect(QSize(10, 10), QRect(0, 0, 64, 64)), QRect(27, 27, 10, 10));
    TPictureList list;
    list.SetColumns(2);
    list.SetThumbnailSize(64);
    list.resize(320, 200);
    list.show();
    // Lets the list handle its show and resize events before the columns are read. At 64 a
    // thumbnail, 320 has room for five, and this replaces the 2 set above.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.Columns(), 5);
    // Showing the list may already have changed the counter, so only the difference is compared.
    // Three additions within one update must count as a single change.
    const int changes = list.ItemCountChanges();
    list.BeginUpdate();
    for (int i = 0; i < 3; ++i) list.Add().Caption = "t" + std::to_string(i);
    EXPECT_EQ(list.count(), 0);
    list.EndUpdate();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.ItemCountChanges(), changes + 1);
}

// ---- form base and passes ----

namespace {

class TTestForm : public TRadOzar {
    // Registers InitializeTest under the name Initialize. MakeForm calls the method by that name,
    // so it reaches this function, which records the call and then runs the inherited Initialize.
    NB_CLASS_EXTENDS(TTestForm, TRadOzar, NoTable().Method("Initialize", &Self::InitializeTest))

public:
    TTestForm() {
        auto* layout = new QVBoxLayout(this);
        // Names and tags are what the passes go by, so they are set here for each control. A tag
        // of 0 leaves the control untagged. The layout makes the form the owner, so the pointers
        // kept below are valid as long as the form. The casts are sound because each caller passes
        // in the very type it casts back to.
        auto add = [&](QWidget* w, const char* name, int tag) {
            w->setObjectName(name);
            if (tag) SetTag(w, tag);
            layout->addWidget(w);
            return w;
        };
        edtLocked = static_cast<QLineEdit*>(add(new QLineEdit, "edtLocked", 2000));
        edtDesignedReadOnly = static_cast<QLineEdit*>(add(new QLineEdit, "edtDesignedReadOnly", 0));
        edtDesignedReadOnly->setReadOnly(true);
        edtLeftAlone = static_cast<QLineEdit*>(add(new QLineEdit, "edtLeftAlone", 444));
        edtInEdit = static_cast<QLineEdit*>(add(new QLineEdit, "edtInEdit", 1000));
        edtOutOfEdit = static_cast<QLineEdit*>(add(new QLineEdit, "edtOutOfEdit", 3000));
        lblTitle = static_cast<QLabel*>(add(new QLabel("Título"), "lblTitle", 0));
        dbGrid = static_cast<QTableView*>(add(new QTableView, "dbGrid", 0));
        btnOk = static_cast<QPushButton*>(add(new QPushButton("OK"), "BTNOK", 0));
        fbFirst = static_cast<QPushButton*>(add(new QPushButton("<<"), "FBPRIMEIRO", 0));
        add(new TXvDateEdit, "edtData", 0);
        pages = static_cast<QTabWidget*>(add(new QTabWidget, "pgcDados", 0));
        auto* general = new QWidget;
        // The texts carry accelerator marks. After the look pass the second page must read eSocial
        // without its mark, and the general page must get no colour of its own.
        general->setObjectName("tabGeral");
        auto* esocial = new QWidget;
        esocial->setObjectName("tabEsocialEventos");
        pages->addTab(general, "&Geral");
        pages->addTab(esocial, "e&Social");
    }
    // Called through the class registration with the parameters wrapped in an object. Anything
    // that is not TFormParams gives an empty list instead of a null access. The inherited
    // Initialize at the end runs the look pass; without it the controls would stay as designed.
    void InitializeTest(const TMetaValue& AParams) {
        auto* p = dynamic_cast<TFormParams*>(AParams.Object());
        Received = p ? p->Params : TArrayValue();
        ++Initialized;
        Initialize(Received);
    }
    QLineEdit *edtLocked, *edtDesignedReadOnly, *edtLeftAlone, *edtInEdit, *edtOutOfEdit;
    QLabel* lblTitle;
    QTableView* dbGrid;
    QPushButton *btnOk, *fbFirst;
    QTabWidget* pages;
    TArrayValue Received;
    // Counts the calls made by name: one is expected from MakeForm in click mode, none in
    // landscape mode. Calling the inherited Initialize directly does not count.
    int Initialized = 0;
};

}  // namespace

TEST_F(DesktopForms, MakeFormCallsInitializeByNameAndTheLookPassFollowsTheTags) {
    // The action, the settings and the form are declared in this order, so the form is destroyed
    // before the objects whose addresses MakeForm was given.
    QAction menu("Cadastro");
    menu.setProperty("Tag", 17);
    menu.setProperty("HelpContext", 3);
    TFormConfig config;
    config.InitializeMode = TInitializeMode::eimChamaFormularioClick;
    std::unique_ptr<TTestForm> form(TRadOzar::MakeForm<TTestForm>(TStyleFormShow::sfsNone, &config,
                                                                   TArrayValue{TVariant("abc"), TVariant(int32_t(7))}, &menu));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Initialized, 1);
    // Guards the indexes below and shows that both parameters arrived, the text and the number.
    ASSERT_EQ(form->Received.size(), 2u);
    EXPECT_EQ(form->Received[0].AsText(), "abc");
    // MakeForm leaves the window and the menu data in the current variables. The tag and the help
    // context come from the dynamic properties of the action passed last.
    EXPECT_EQ(vars_.SystemInformation.Window.Form, form.get());
    EXPECT_EQ(vars_.SystemInformation.Window.MenuTag, 17);
    EXPECT_EQ(vars_.SystemInformation.Window.MenuHelpContext, 3);
    EXPECT_TRUE(TDMResourcesGeral::Exists());

    const QColor fundo = TRadOzar::ToQColor(vars_.CorCampoFundo);
    // Tag 2000: read-only, out of the tab order, the background colour.
    EXPECT_TRUE(form->edtLocked->isReadOnly());
    EXPECT_FALSE(form->edtLocked->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(form->edtLocked->property("Color").value<QColor>(), fundo);
    // Designed read-only with tag 0: the colour, but the read-only rule follows the tag.
    EXPECT_FALSE(form->edtDesignedReadOnly->isReadOnly());
    EXPECT_TRUE(form->edtDesignedReadOnly->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(form->edtDesignedReadOnly->property("Color").value<QColor>(), fundo);
    // Tag 444: left as designed.
    EXPECT_FALSE(form->edtLeftAlone->property("Color").isValid());
    EXPECT_EQ(form->edtLeftAlone->font().family(), QLineEdit().font().family());
    // The data grid gets the disabled colour and the read-only rule; labels the tag 5000.
    EXPECT_TRUE(form->dbGrid->property("ReadOnly").isValid());
    EXPECT_EQ(TRadOzar::Tag(form->lblTitle), 5000);
    EXPECT_EQ(form->findChild<QWidget*>("edtData")->height(), 21);
    // Glow buttons: "BTNOK" has the look and the "BTN_OK" pictures, "FBPRIMEIRO" only its pictures.
    EXPECT_TRUE(form->btnOk->property("GlowLook").toBool());
    EXPECT_EQ(form->btnOk->property("Picture").toString(), QString("BTN_OK"));
    EXPECT_FALSE(form->btnOk->icon().isNull());
    EXPECT_FALSE(form->fbFirst->property("GlowLook").toBool());
    EXPECT_EQ(form->fbFirst->property("Picture").toString(), QString("FBPRIMEIRO"));

    // Page controls: later pages enabled only in edit; eSocial pages drawn in blue and white.
    EXPECT_EQ(TRadOzar::Tag(form->pages->widget(1)), 1000);
    EXPECT_EQ(form->pages->tabText(1), QString("eSocial"));
    EXPECT_EQ(form->pages->tabBar()->tabTextColor(1), QColor(Qt::white));
    EXPECT_FALSE(form->pages->widget(0)->property("TabColor").isValid());
    EXPECT_EQ(form->pages->widget(1)->property("TabColor").value<QColor>(), QColor("#0069A0"));
    form->resize(400, 500);
    Shot(form.get(), "form-base");

    // The edit-state pass.
    TRadOzar::SetPropertiesExtend(form.get(), true, false);
    EXPECT_TRUE(form->edtInEdit->isEnabled());
    EXPECT_FALSE(form->edtOutOfEdit->isEnabled());
    EXPECT_TRUE(form->pages->widget(1)->isEnabled());
    TRadOzar::SetPropertiesExtend(form.get(), false, false);
    EXPECT_FALSE(form->pages->widget(1)->isEnabled());
    EXPECT_FALSE(form->edtInEdit->isEnabled());
    EXPECT_TRUE(form->edtOutOfEdit->isEnabled());
    // Tag 444 keeps a control out of both passes, so neither of them leaves a ReadOnly property on
    // it.
    EXPECT_FALSE(form->edtLeftAlone->property("ReadOnly").isValid());
}

// The rule table: 62 rules, each for its own classes; a sample of rows by class, read back from the control.
TEST_F(DesktopForms, ThePropertyRulesSetEachRowOnItsClassesOnly) {
    // SetUp does not set these two colours. They have to be in place before BuildPropertyRules,
    // which works them into the values of the rules.
    vars_.CorFoco = 0x0000FF00;
    vars_.CorCampoDesabilitado = 0x00C0C0C0;
    // Built directly and not initialised, so nothing but the rules applied below can set a
    // property on the test widgets.
    TTestForm form;
    QWidget probe;
    // The probe names no class, and the full table comes back. Adding or removing a rule changes
    // this number.
    EXPECT_EQ(form.BuildPropertyRules(&probe, false, false)->size(), 62u);
    struct Case {
        const char* cls;
        int tag;
        const char* property;
        QVariant value;
    } cases[] = {
        {"TAdvSmoothDatePicker", 0, "AllowNumericNullValue", true},
        {"TDBAdvSmoothDatePicker", 0, "ButtonWidth", 20},
        {"TAdvSmoothDatePicker", 0, "Calendar.Animation", false},
        {"TAdvSmoothDatePicker", 0, "ButtonStyle", "bsButton"},
        {"TAdvGlowButton", 0, "Appearance.SystemFont", false},
        {"TAdvGlowButton", 0, "ParentShowHint", false},
        {"TEdit", 0, "BevelKind", "bkNone"},
        {"TEdit", 0, "CharCase", "ecNormal"},
        {"TAdvMoneyEdit", 0, "Button.Layout", "blGlyphLeft"},
        {"TDBAdvMoneyEdit", 0, "Button.NumGlyphs", 2},
        {"TAdvMoneyEdit", 0, "Button.Width", 15},
        {"TAdvMoneyEdit", 0, "EditAlign", "eaRight"},
        {"TJvDBDateEdit", 0, "CheckOnExit", true},
        {"TJvDateEdit", 0, "DisabledColor", TRadOzar::ToQColor(0x00DDEEFF)},
        {"TJvDateEdit", 0, "Flat", false},
        {"TJvDateEdit", 0, "ParentFlat", false},
        {"TFlatEdit", 0, "ColorFocused", TRadOzar::ToQColor(0x0000FF00)},
        {"TFlatEdit", 2000, "ColorFocused", TRadOzar::ToQColor(0x00C0C0C0)},
        {"TGroupBox", 0, "Ctl3D", false},
        {"TAdvColumnGrid", 0, "Ctl3D", true},
        {"TAdvEdit", 0, "DefaultHandling", false},
        {"TAdvEdit", 0, "LabelFont.Name", "MS Sans Serif"},
        {"TJvDBComboBox", 0, "DroppedDown", false},
        {"TColumnComboBox", 0, "EditHeight", 15},
        {"TAdvColumnGrid", 0, "FloatingFooter.CalculateHiddenRows", true},
        {"TAdvColumnGrid", 0, "FixedRowAlways", true},
        {"TAdvColumnGrid", 0, "SortSettings.SortOnVirtualCells", false},
        {"TDBAdvGrid", 0, "ShowDBIndicator", false},
        {"TAdvComboBox", 0, "ReturnIsTab", true},
        {"TJvComboBox", 0, "Style", "csOwnerDrawVariable"},
    };
    // Each round uses a new widget, so a property left by one case cannot satisfy the next. The
    // class is given through the radozarClass property, by which the rules choose, so a plain
    // QWidget can take the part of any control.
    for (const Case& c : cases) {
        QWidget w(&form);
        w.setProperty("radozarClass", c.cls);
        // The tag has to be there before the rules are built, since some values depend on it.
        // TFlatEdit without a tag gets ColorFocused from CorFoco, and with tag 2000 from
        // CorCampoDesabilitado.
        if (c.tag) TRadOzar::SetTag(&w, c.tag);
        auto rules = form.BuildPropertyRules(&w, true, false);
        form.ApplyPropertyRules(&w, *rules, *form.BuildImageNameDict());
        EXPECT_EQ(w.property(c.property), c.value) << c.cls << " " << c.property;
        // Restricted to its class: no rule names another.
        for (const auto& [key, rule] : *rules) EXPECT_EQ(rule.PointerList, std::vector<std::string>{c.cls}) << rule.Name;
    }
    // A class the row does not name gets nothing of it.
    QWidget other(&form);
    other.setProperty("radozarClass", "TLabel");
    form.ApplyPropertyRules(&other, *form.BuildPropertyRules(&other, true, false), *form.BuildImageNameDict());
    for (const char* property : {"AllowNumericNullValue", "BevelKind", "Ctl3D", "Style", "CheckOnExit"})
        EXPECT_FALSE(other.property(property).isValid()) << property;
}

// The rule table walked class by class: each class named in it gets exactly the rows that name it, with their
// values (an edit control out of read-only), and no other.
TEST_F(DesktopForms, EachClassGetsExactlyItsRowsOfTheRuleTable) {
    vars_.CorFoco = 0x0000FF00;
    vars_.CorCampoDesabilitado = 0x00C0C0C0;
    // The expected colours are worked out from the same variables that the rules read, so the
    // table holds for whatever the variables contain.
    const QColor white(Qt::white), desabilitado = TRadOzar::ToQColor(vars_.CorCampoDesabilitado),
                 foco = TRadOzar::ToQColor(vars_.CorFoco), fonte = TRadOzar::ToQColor(vars_.CorCampoFonte),
                 fundo = TRadOzar::ToQColor(vars_.CorCampoFundo), edicao = TRadOzar::ToQColor(vars_.CorCampoEdicao);
    // The classes of a row are one text with blanks between the names. Neighbouring literals are
    // joined by the compiler, so each literal but the last needs a blank at its end, or two names
    // would run together. A property may have two rows with different values, as Ctl3D does, but
    // then no class stands in both.
    const struct Row {
        const char* property;
        QVariant value;
        const char* classes;
    } table[] = {
        {"ActiveCellColor", QColor("#0075B0"),
         "TDBAdvGrid TAdvColumnGrid"},
        {"ActiveCellFont.Color", white,
         "TDBAdvGrid TAdvColumnGrid"},
        {"ActiveCellShow", true,
         "TDBAdvGrid TAdvColumnGrid"},
        {"AllowNumericNullValue", true,
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker"},
        {"Appearance.SystemFont", false,
         "TAdvGlowButton TDBAdvGlowButton"},
        {"BevelKind", QString("bkNone"),
         "TEdit TRadioGroup TDBRadioGroup TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit TMaskEdit "
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker TAdvDateTimePicker TAdvMoneyEdit "
         "TDBAdvMoneyEdit TMemo TDBMemo"},
        {"BorderStyle", QString("bsNone"),
         "TDBAdvGrid TAdvColumnGrid TDBGrid"},
        {"BorderStyle", QString("bsSingle"),
         "TEdit TRadioGroup TDBRadioGroup TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit TMaskEdit "
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker TAdvDateTimePicker TAdvMoneyEdit "
         "TDBAdvMoneyEdit TMemo TDBMemo TJvCalcEdit TJvDBCalcEdit TJvDateEdit TJvDBDateEdit"},
        {"Button.Ctl3D", true,
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker"},
        {"Button.Flat", true,
         "TAdvMoneyEdit TDBAdvMoneyEdit"},
        {"Button.Layout", QString("blGlyphLeft"),
         "TAdvMoneyEdit TDBAdvMoneyEdit"},
        {"Button.NumGlyphs", 2,
         "TAdvMoneyEdit TDBAdvMoneyEdit"},
        {"Button.Width", 15,
         "TAdvMoneyEdit TDBAdvMoneyEdit"},
        {"ButtonStyle", QString("bsButton"),
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker"},
        {"ButtonWidth", 20,
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker"},
        {"Calendar.Animation", false,
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker"},
        {"CharCase", QString("ecNormal"),
         "TEdit TRadioGroup TDBRadioGroup TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit"},
        {"CheckOnExit", true,
         "TJvDBDateEdit"},
        {"Color", desabilitado,
         "TDBGrid"},
        {"Color", edicao,
         "TEdit TRadioGroup TDBRadioGroup TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit TMaskEdit "
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker TAdvDateTimePicker TAdvMoneyEdit "
         "TDBAdvMoneyEdit TMemo TDBMemo TJvCalcEdit TJvDateEdit TJvDBCalcEdit TJvDBDateEdit "
         "TJvDBRichEdit TJvComboEdit TFlatMemo TFlatEdit TFlatMaskEdit TCheckBox TComboBox "
         "TDBCheckBox TDBComboBox TJvDBComboBox"},
        {"ColorFocused", foco,
         "TFlatMemo TFlatEdit TFlatMaskEdit"},
        {"ControlLook.FixedGradientFrom", QColor("#53ABCE"),
         "TDBAdvGrid TAdvColumnGrid"},
        {"ControlLook.FixedGradientTo", QColor("#53ABCE"),
         "TDBAdvGrid TAdvColumnGrid"},
        {"Ctl3D", false,
         "TColumnComboBox TEdit TGroupBox TRadioGroup TDBRadioGroup TDBEdit TDBAdvEdit "
         "TLabeledEdit TAdvEdit TMaskEdit TAdvSmoothDatePicker TDBAdvSmoothDatePicker "
         "TAdvDateTimePicker TAdvMoneyEdit TDBAdvMoneyEdit TMemo TDBMemo TCheckBox TDBCheckBox "
         "TDBComboBox TComboBox TAdvGroupBox TTreeView"},
        {"Ctl3D", true,
         "TDBAdvGrid TAdvColumnGrid"},
        {"Cursor", -21,
         "TAdvGlowButton TDBAdvGlowButton"},
        {"DefaultHandling", false,
         "TAdvEdit TDBAdvEdit"},
        {"DisabledColor", fundo,
         "TJvDateEdit TJvDBDateEdit"},
        {"DroppedDown", false,
         "TJvDBComboBox"},
        {"EditAlign", QString("eaRight"),
         "TAdvSmoothDatePicker TDBAdvSmoothDatePicker TAdvMoneyEdit TDBAdvMoneyEdit"},
        {"EditHeight", 15,
         "TColumnComboBox"},
        {"Flat", false,
         "TJvDateEdit TJvDBDateEdit"},
        {"FloatingFooter.BorderColor", white,
         "TAdvColumnGrid"},
        {"FloatingFooter.CalculateHiddenRows", true,
         "TAdvColumnGrid"},
        {"FixedColor", QColor("#53ABCE"),
         "TDBGrid"},
        {"FixedColWidth", 0,
         "TAdvColumnGrid"},
        {"FixedRowAlways", true,
         "TAdvColumnGrid"},
        {"Font.Color", fonte,
         "TEdit TRadioGroup TDBRadioGroup TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit TMaskEdit "
         "TColumnComboBox TAdvSmoothDatePicker TDBAdvSmoothDatePicker TAdvDateTimePicker "
         "TAdvMoneyEdit TDBAdvMoneyEdit TMemo TDBMemo TPanel TJvDBCalcEdit TJvDBDateEdit "
         "TJvDBRichEdit TPageControl TComboBox TDBComboBox TJvCalcEdit TJvDateEdit "
         "TJvComboEdit TFlatMemo TFlatEdit TFlatMaskEdit TCheckBox TDBCheckBox"},
        {"Font.Name", QString("MS Sans Serif"),
         "TEdit TLabel TPanel TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit TMaskEdit "
         "TColumnComboBox TAdvSmoothDatePicker TDBAdvSmoothDatePicker TAdvDateTimePicker "
         "TAdvMoneyEdit TDBAdvMoneyEdit TMemo TDBMemo TAdvGlowButton"},
        {"Font.Style", QString("bold"),
         "TLabel TGroupBox TCheckBox TComboBox TDBCheckBox TDBComboBox TDBEdit TDBAdvEdit "
         "TDBMemo TDBText TEdit TJvDateEdit TJvDBCalcEdit TJvDBComboBox TJvDBDateEdit "
         "TJvDBRichEdit TMaskEdit TAdvEdit TJvCalcEdit"},
        {"GridFixedLineColor", white,
         "TDBAdvGrid TAdvColumnGrid"},
        {"GridLineColor", white,
         "TDBAdvGrid TAdvColumnGrid"},
        {"Height", 21,
         "TEdit TDBEdit TDBAdvEdit TLabeledEdit TAdvEdit TMaskEdit TAdvSmoothDatePicker "
         "TDBAdvSmoothDatePicker TAdvDateTimePicker TAdvMoneyEdit TDBAdvMoneyEdit TJvComboEdit "
         "TJvDBDateEdit TJvDBCalcEdit TXvDateEdit"},
        {"LabelFont.Name", QString("MS Sans Serif"),
         "TAdvEdit TAdvComboBox"},
        {"Look", QString("glCustom"),
         "TDBAdvGrid TAdvColumnGrid"},
        {"ParentFlat", false,
         "TJvDateEdit TJvDBDateEdit"},
        {"ParentShowHint", false,
         "TAdvGlowButton"},
        {"ReadOnly", false,
         "TRadioGroup TDBRadioGroup TCheckBox TDBCheckBox TEdit TDBEdit TDBAdvEdit TJvCalcEdit "
         "TJvDBCalcEdit TJvDateEdit TJvDBDateEdit TComboBox TDBComboBox TJvDBComboBox "
         "TRichEdit TDBRichEdit TJvDBRichEdit TMaskEdit TMemo TDBMemo TDBGrid"},
        {"ReturnIsTab", true,
         "TAdvComboBox"},
        {"RowCount", 2,
         "TDBAdvGrid TAdvColumnGrid"},
        {"SelectionColor", QColor("#D0E1E8"),
         "TDBAdvGrid TAdvColumnGrid"},
        {"SelectionRectangle", true,
         "TAdvColumnGrid"},
        {"SelectionRectangleColor", QColor("#7096D6"),
         "TAdvColumnGrid"},
        {"ShowDBIndicator", false,
         "TDBAdvGrid"},
        {"ShowHint", false,
         "TGroupBox TRadioGroup TDBRadioGroup TPanel TAdvGroupBox TTreeView"},
        {"ShowHint", true,
         "TAdvGlowButton TDBAdvGrid TAdvColumnGrid TCheckBox TComboBox TDBCheckBox TDBComboBox "
         "TDBEdit TDBAdvEdit TDBMemo TEdit TJvCalcEdit TJvDateEdit TJvDBCalcEdit TJvDBDateEdit "
         "TJvDBRichEdit TMaskEdit TMemo TPageControl"},
        {"SortSettings.Full", false,
         "TAdvColumnGrid"},
        {"SortSettings.SortOnVirtualCells", false,
         "TAdvColumnGrid"},
        {"Style", QString("csOwnerDrawVariable"),
         "TComboBox TDBComboBox TJvComboBox TJvDBComboBox"},
        {"TabStop", true,
         "TRadioGroup TDBRadioGroup TAdvGlowButton TCheckBox TComboBox TDBCheckBox TDBComboBox "
         "TDBEdit TDBAdvEdit TDBMemo TEdit TJvCalcEdit TJvDateEdit TJvDBCalcEdit TJvDBComboBox "
         "TJvDBDateEdit TJvDBRichEdit TMaskEdit TMemo TTreeView TAdvEdit"},
        {"Tag", 5000,
         "TLabel TPageControl TDBAdvGrid TAdvColumnGrid"},
        {"Transparent", true,
         "TLabel TGroupBox TDBText"},
    };
    // Both sides are turned into text by the same function. Colours become their lower-case hex
    // form, so the spelling in the table does not matter and a colour can be compared with one
    // worked out from the variables.
    auto shown = [](const QVariant& AValue) {
        return AValue.userType() == QMetaType::QColor ? AValue.value<QColor>().name().toStdString()
                                                      : AValue.toString().toStdString();
    };
    // Turns the table round, from classes by property to properties by class. TXvDateEdit, for
    // example, stands in one row only and ends up with the single entry Height = 21.
    std::map<std::string, std::vector<std::string>> expected;
    for (const Row& row : table) {
        std::istringstream classes(row.classes);
        for (std::string cls; classes >> cls;)
            expected[cls].push_back(std::string(row.property) + " = " + shown(row.value));
    }
    // If the joining or splitting of the names went wrong, this class, the last of its row, would
    // be missing and its comparison silently skipped.
    ASSERT_EQ(expected.count("TXvDateEdit"), 1u);
    TTestForm form;
    for (auto& [cls, rules] : expected) {
        QWidget w(&form);
        w.setProperty("radozarClass", QString::fromStdString(cls));
        const auto built = form.BuildPropertyRules(&w, true, false);
        std::vector<std::string> given;
        for (const auto& [key, rule] : *built) given.push_back(rule.Name + " = " + shown(rule.Value));
        // Rules and table come in different orders, so both lists are sorted. The vectors are
        // compared whole: a missing rule, an extra one, a wrong value and a doubled entry all show
        // up.
        std::sort(rules.begin(), rules.end());
        std::sort(given.begin(), given.end());
        EXPECT_EQ(given, rules) << cls;
    }
}

TEST_F(DesktopForms, TheSpecialLooksOfGridColumnsPagersEditsAndGlowButtons) {
    {
        // Puts one small picture into the image store, keyed by the button name EDTVALOR. It must
        // be there before Initialize looks for glyphs. The data set ends with this block, so the
        // pass depends on what the store has kept of it.
        QImage glyph(8, 8, QImage::Format_ARGB32);
        glyph.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        glyph.save(&buffer, "PNG");
        platform::db::TMemDataSet images;
        images.AddField(Field("NomeBotao", platform::db::TFieldType::ftString, 40));
        images.AddField(Field("IDStatus", platform::db::TFieldType::ftInteger, 4));
        images.AddField(Field("Arquivo", platform::db::TFieldType::ftBlob, 0));
        images.AppendRow({platform::db::TValue::Text("EDTVALOR"), platform::db::TValue::Int(1),
                          platform::db::TValue::Bytes(png.toStdString())});
        vars_.FillDictImageResource(images);
    }
    TTestForm form;
    // Column grid: column 0 empty and narrow, the others centred; read-only by their tag, else tag 1000.
    auto* grid = new QTableWidget(2, 4, &form);
    // Every cell gets an item, because whether a cell can be edited is a flag of its item. The
    // checks below read the flags and would find null in an empty cell.
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 4; ++col) grid->setItem(r, col, new QTableWidgetItem("x"));
    // Columns 2 and 3 are tagged before the pass and must come out read-only. Column 1 has no tag,
    // so the pass gives it 1000 and leaves it writable.
    radozar::desktop::SetColumnTag(grid, 2, 2000);
    radozar::desktop::SetColumnTag(grid, 3, 2100);
    auto* pager = new QTabWidget(&form);
    // The class name makes the difference here. The same QTabWidget without it is handled as a
    // page control, as pgcDados of the form is, and its later pages would be tagged 1000.
    pager->setProperty("radozarClass", "TAdvOfficePager");
    pager->addTab(new QWidget, "Um");
    pager->addTab(new QWidget, "Dois");
    // Selected before the signal is connected, so this change is not counted. The counter then
    // shows only what Initialize does when it returns to the first page.
    pager->setCurrentIndex(1);
    int pageChanges = 0;
    QObject::connect(pager, &QTabWidget::currentChanged, [&] { ++pageChanges; });
    auto* calc = new QLineEdit(&form);
    calc->setProperty("radozarClass", "TJvCalcEdit");
    auto* date = new QLineEdit(&form);
    date->setProperty("radozarClass", "TJvDBDateEdit");
    auto* next = new QPushButton("Avançar", &form);
    next->setObjectName("btnAvancar");
    auto* ok = new QPushButton("OK", &form);
    ok->setObjectName("btnOk");
    auto* kept = new QPushButton("Manter", &form);
    kept->setObjectName("btnManter");
    kept->setProperty("HelpContext", -99999);
    // The grid, the pager, the edits and the buttons must all be children of the form by now: the
    // pass handles the controls it finds at this moment.
    form.Initialize(TArrayValue{});

    EXPECT_EQ(grid->horizontalHeaderItem(1)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(grid->columnWidth(0), 16);
    EXPECT_EQ(radozar::desktop::ColumnTag(grid, 1), 1000);
    EXPECT_EQ(radozar::desktop::ColumnTag(grid, 2), 2000);
    EXPECT_FALSE(radozar::desktop::ColumnReadOnly(grid, 1));
    EXPECT_TRUE(radozar::desktop::ColumnReadOnly(grid, 2));
    EXPECT_TRUE(radozar::desktop::ColumnReadOnly(grid, 3));
    EXPECT_TRUE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(1, 2)->flags() & Qt::ItemIsEditable);
    // The colour of a column is kept in its header item under a role of its own. The writable
    // column gets the white edit colour, while the one tagged 2000 has none there.
    EXPECT_EQ(grid->horizontalHeaderItem(1)->data(radozar::desktop::kColumnColorRole).value<QColor>(), QColor(Qt::white));
    EXPECT_FALSE(grid->horizontalHeaderItem(2)->data(radozar::desktop::kColumnColorRole).isValid());
    // The edit-state pass keeps the columns' read-only state by their tags.
    radozar::desktop::SetColumnTag(grid, 1, 2100);
    // The pass runs with the edit state on, and still column 1 turns read-only, because its tag
    // was changed from 1000 to 2100 just before. The flags of the cells already there must follow
    // too.
    TRadOzar::SetPropertiesExtend(&form, true, false);
    EXPECT_TRUE(radozar::desktop::ColumnReadOnly(grid, 1));
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);

    // The pager shows its first page without telling; it is no page control.
    EXPECT_EQ(pager->currentIndex(), 0);
    EXPECT_EQ(pageChanges, 0);
    EXPECT_NE(TRadOzar::Tag(pager->widget(1)), 1000);

    // Glyphs of the calculator and date edits from the store (the variables hold EDTVALOR, not EDTDATA).
    EXPECT_EQ(calc->property("Glyph").toString(), QString("EDTVALOR"));
    // The glyph is attached as an action of the line edit. One action means that it was added
    // once; the date edit, whose picture is not in the store, must have none.
    EXPECT_EQ(calc->actions().size(), 1);
    EXPECT_FALSE(date->property("Glyph").isValid());
    EXPECT_TRUE(date->actions().isEmpty());

    // Glow buttons: focus by border; the glyph left, right for the ones going forward; -99999 keeps its own.
    EXPECT_EQ(ok->property("FocusType").toString(), QString("ftBorder"));
    EXPECT_EQ(ok->property("Layout").toString(), QString("blGlyphLeftAdjusted"));
    EXPECT_EQ(next->property("Layout").toString(), QString("blGlyphRightAdjusted"));
    // Qt draws the icon of a button on the right of its text when the layout direction is right to
    // left, so this is what moves the glyph.
    EXPECT_EQ(next->layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(kept->property("Layout").isValid());
    EXPECT_EQ(kept->property("FocusType").toString(), QString("ftBorder"));
}

TEST_F(DesktopForms, FormTagsBetween451And500LeaveLabelsAndMemosAsDesigned) {
    // 450 and 501 lie just outside the two ends of the range and 475 lies inside it, so an end
    // shifted outwards by one would be noticed.
    for (auto [tag, untouched] : {std::pair{475, true}, std::pair{450, false}, std::pair{501, false}}) {
        TTestForm form;
        // The tag must be set before Initialize, which reads it to decide whether the labels are
        // touched. Font.Name is one of the properties that the rules give a label, so its absence
        // shows that the label was left alone.
        TRadOzar::SetTag(&form, tag);
        form.Initialize(TArrayValue{});
        EXPECT_EQ(!form.lblTitle->property("Font.Name").isValid(), untouched) << tag;
    }
}

TEST_F(DesktopForms, LandscapeModulesAreCreatedButNotInitialised) {
    TFormConfig config;
    config.InitializeMode = TInitializeMode::eimModulesMnLandscapeView;
    // The form must come back even though its Initialize is not called by name. The counter of the
    // form tells the two steps apart.
    std::unique_ptr<TTestForm> form(TRadOzar::MakeForm<TTestForm>(TStyleFormShow::sfsNone, &config, {}));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Initialized, 0);
}

namespace {

// A form whose Finalize reads a member of its own: it must run while the form is still whole.
class TFinalizingForm : public TRadOzar {
public:
    // The pointer is optional so that MakeForm can build the form without arguments; the test then
    // fills Seen in. Position and style set here are the design that a form made without settings
    // must report.
    explicit TFinalizingForm(std::vector<std::string>* ASeen = nullptr) : Seen(ASeen) {
        SetPosition(TPosition::poDesigned);
        SetFormStyle(TFormStyle::fsMDIChild);
    }
    void Finalize() override {
        // Name belongs to this class and not to the base. Once the destructor of this class has
        // run, the string no longer exists, so the line is valid only while the whole object is
        // there.
        if (Seen) Seen->push_back("Finalize " + Name);
        TRadOzar::Finalize();
    }
    std::vector<std::string>* Seen;
    std::string Name = "TFinalizingForm";
};

}  // namespace

TEST_F(DesktopForms, AFormIsFinalizedOnceWhileItIsWhole) {
    // Declared before the settings and the forms, as both the callback and the forms write into it
    // while the forms are being destroyed.
    std::vector<std::string> seen;
    TFormConfig config;
    config.InitializeMode = TInitializeMode::eimChamaFormularioClick;
    config.OnFinalize = [&](void* ASender) {
        // A void pointer must first be cast back to the type it was made from, TRadOzar. The
        // dynamic_cast then succeeds only while the derived part exists; called from the base
        // destructor it would give null and record the other text.
        auto* form = dynamic_cast<TFinalizingForm*>(static_cast<TRadOzar*>(ASender));
        seen.push_back(form ? "OnFinalize " + form->Name : "OnFinalize of a form that is gone");
    };
    {
        std::unique_ptr<TFinalizingForm> made(TRadOzar::MakeForm<TFinalizingForm>(TStyleFormShow::sfsNone, &config, {}));
        ASSERT_NE(made, nullptr);
        // Set after the form is made, since MakeForm uses the constructor without arguments. The
        // end of the block destroys the form, and the list is checked after that.
        made->Seen = &seen;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Finalize TFinalizingForm", "OnFinalize TFinalizingForm"}));
    seen.clear();
    {
        std::unique_ptr<TFinalizingForm> created(TRadOzar::Create<TFinalizingForm>(nullptr, {}, &seen));
        // Create is given no settings here, so the callback is put into the settings the form
        // owns. It reuses the function of the first part and must produce the same two entries in
        // the same order.
        created->FormConfig()->OnFinalize = config.OnFinalize;
        created->FinalizeForm();  // an explicit finalization: the destruction does not repeat it
        EXPECT_TRUE(created->Finalized());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Finalize TFinalizingForm", "OnFinalize TFinalizingForm"}));
    // A form made without the factory: its destruction runs only the base's own part, never the override on
    // a form that is gone.
    seen.clear();
    { TFinalizingForm plain(&seen); }
    EXPECT_TRUE(seen.empty());
}

TEST_F(DesktopForms, MakeFormGivesTheFormThePositionStyleAndVisibilityOfItsSettings) {
    // Without settings the form keeps its design.
    std::unique_ptr<TFinalizingForm> designed(TRadOzar::MakeForm<TFinalizingForm>(TStyleFormShow::sfsNone, nullptr, {}));
    // With a null settings pointer the form fills its own from its constructor, so they report
    // poDesigned and fsMDIChild and the form stays hidden.
    EXPECT_EQ(designed->FormConfig()->FormPosition, TPosition::poDesigned);
    EXPECT_EQ(designed->FormConfig()->FormStyle, TFormStyle::fsMDIChild);
    EXPECT_FALSE(designed->FormConfig()->FormVisible);
    EXPECT_TRUE(designed->isHidden());
    EXPECT_FALSE(designed->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    TFormConfig config;
    config.InitializeMode = TInitializeMode::eimChamaFormularioClick;
    config.FormPosition = TPosition::poScreenCenter;
    config.FormStyle = TFormStyle::fsStayOnTop;
    config.FormVisible = true;
    std::unique_ptr<TFinalizingForm> form(TRadOzar::MakeForm<TFinalizingForm>(TStyleFormShow::sfsNone, &config, {}));
    EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(form->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The centre of a QRect is rounded to whole pixels, so an odd and an even size can differ by
    // one even when the form is placed correctly.
    EXPECT_LE(std::abs(form->geometry().center().x() - screen.center().x()), 1) << form->geometry().x();
    EXPECT_LE(std::abs(form->geometry().center().y() - screen.center().y()), 1) << form->geometry().y();
    EXPECT_EQ(form->FormConfig()->FormStyle, TFormStyle::fsStayOnTop);

    // The same settings object is changed and used for another form. The first form has been
    // checked by now, so the checks do not depend on whether it keeps a copy.
    config.FormStyle = TFormStyle::fsMDIChild;
    config.FormVisible = false;
    std::unique_ptr<TFinalizingForm> hidden(TRadOzar::MakeForm<TFinalizingForm>(TStyleFormShow::sfsNone, &config, {}));
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(hidden->FormStyle(), TFormStyle::fsMDIChild);
    // A modal show turns an MDI child into a normal form.
    QTimer::singleShot(0, [] {
        // Runs in the event loop that the modal show starts and closes the form there. Without it
        // MakeForm would not return, because nobody else closes the window.
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    std::unique_ptr<TFinalizingForm> modal(TRadOzar::MakeForm<TFinalizingForm>(TStyleFormShow::sfsModal, &config, {}));
    // The settings still ask for fsMDIChild at this point, so fsNormal can only come from the
    // modal show.
    EXPECT_EQ(modal->FormStyle(), TFormStyle::fsNormal);
}

namespace {

// Carries the interface and no radozarClass, so the form has to recognise this container by its
// type. The frame in the test is recognised by its class name instead.
class TFocusContainer : public QWidget, public ISelectNextContainer {};

}  // namespace

TEST_F(DesktopForms, SelectNextKeepsToTabStopsOnlyUnderFrameworkOwners) {
    TTestForm form;
    // Under each owner: a control, one that takes the focus only by click, and a third.
    auto row = [&](QWidget* owner, const QString& name) {
        auto* layout = new QHBoxLayout(owner);
        std::vector<QLineEdit*> edits;
        for (const char* part : {"A", "B", "C"}) {
            auto* e = new QLineEdit(owner);
            e->setObjectName(name + part);
            layout->addWidget(e);
            edits.push_back(e);
        }
        // A control with click focus only is no tab stop. This is the one that SelectNext has to
        // pass over or take, depending on the owner.
        edits[1]->setFocusPolicy(Qt::ClickFocus);
        form.layout()->addWidget(owner);
        return edits;
    };
    auto* frame = new QWidget;
    frame->setProperty("radozarClass", "TFrame");
    auto* container = new TFocusContainer;
    struct Case {
        QWidget* owner;
        bool keepsToTabStops;
    } cases[] = {{frame, true}, {container, true}, {new QWidget, false}};
    std::vector<std::vector<QLineEdit*>> rows;
    // The row number is read before the new row is added, so the names run edt0A, edt0B, edt0C,
    // then edt1A and so on, and each control has a name of its own.
    for (const Case& c : cases) rows.push_back(row(c.owner, "edt" + QString::number(rows.size())));
    form.show();
    int n = 0;
    for (const Case& c : cases) {
        const auto& edits = rows[n++];
        // Forward from A with tab stops asked for: under a framework owner B is passed over and C
        // gets the focus, under the plain widget B gets it. Backward from C without that wish, B
        // is taken under every owner.
        form.SelectNext(edits[0], true, true);
        // focusWidget() gives the form's own focus child and does not need the window to be
        // active. n was already raised above, so a failure names the rows from 1.
        EXPECT_EQ(form.focusWidget(), c.keepsToTabStops ? edits[2] : edits[1]) << n;
        form.SelectNext(edits[2], false, false);
        EXPECT_EQ(form.focusWidget(), edits[1]) << n;
    }
}

TEST_F(DesktopForms, ImageNamesComeFromThePartOfTheControlName) {
    TTestForm form;
    const TRadOzarExDict* dict = form.BuildImageNameDict();
    // A known part of the name decides, so the digit at the end of btnSair1 does no harm. A name
    // without a known part gives itself in capitals, and one entry may lead to a picture with
    // quite another name, as BTNX_CONTRACHEQUE does.
    EXPECT_EQ(TRadOzar::GetImageName("btnSair1", *dict), "BTN_SAIR");
    EXPECT_EQ(TRadOzar::GetImageName("btnQualquer", *dict), "BTNQUALQUER");
    EXPECT_EQ(TRadOzar::GetImageName("BTNX_CONTRACHEQUE", *dict), "BTN_IMPRIMIR");
}

// ---- PDF viewer ----

namespace {

// A PDF of APages pages; the pages listed in AText carry a line of text.
std::string MakePdf(const QString& AFile, int APages, std::vector<int> AText) {
    QPdfWriter writer(AFile);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle("Documento de teste");
    writer.setCreator("desktop_tests");
    QPainter p(&writer);
    for (int i = 1; i <= APages; ++i) {
        // The painter starts with the first page open, so a new one is begun only from the second
        // on. Otherwise the document would start with an empty page and have one too many.
        if (i > 1) writer.newPage();
        if (std::find(AText.begin(), AText.end(), i) != AText.end()) {
            QFont f("DejaVu Sans", 12);
            p.setFont(f);
            p.drawText(QPointF(300, 600), "Texto pesquisavel da pagina " + QString::number(i));
        } else {
            // Pages that are not listed get a grey box and no text, which gives the search for
            // text something drawn that it must not count.
            p.fillRect(QRect(300, 300, 2000, 1000), Qt::gray);
        }
    }
    // Ending the painter completes the file. The callers open it as soon as the path is returned.
    p.end();
    return AFile.toStdString();
}

}  // namespace

TEST_F(DesktopForms, PdfViewerShowsPagesZoomsRotatesPrintsAndSaves) {
    QTemporaryDir dir;
    const std::string file = MakePdf(dir.filePath("tres.pdf"), 3, {3});
    std::unique_ptr<TfrmPDFViewer> viewer(
        TRadOzar::MakeForm<TfrmPDFViewer>(TStyleFormShow::sfsNormal, nullptr, TArrayValue{TVariant(file)}));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->DocumentActive());
    EXPECT_EQ(viewer->windowTitle().toStdString(), file);
    EXPECT_EQ(viewer->PageCount(), 3);
    EXPECT_EQ(viewer->SpeedButtonPageNumber->text(), QString("1 de 3"));
    EXPECT_FALSE(viewer->SpeedButtonFirstPage->isEnabled());
    EXPECT_FALSE(viewer->SpeedButtonPreviousPage->isEnabled());
    EXPECT_TRUE(viewer->SpeedButtonNextPage->isEnabled());
    QTest::mouseClick(viewer->SpeedButtonLastPage, Qt::LeftButton);
    EXPECT_EQ(viewer->PageNumber(), 3);
    EXPECT_FALSE(viewer->SpeedButtonNextPage->isEnabled());
    // 0 and 4 are the nearest numbers outside the three pages. Both must be ignored and leave page
    // 3 shown, not move to the nearest valid page.
    for (int page : {0, 4}) {
        viewer->GoToPage(page);
        EXPECT_EQ(viewer->PageNumber(), 3);
    }
    Shot(viewer.get(), "pdf-viewer");

    // One entry of the zoom box: its index, the scale mode it selects and whether the two zoom
    // buttons are then enabled.
    struct Zoom {
        int index;
        std::string mode;
        bool in, out;
    };
    // Indexes 0 to 9 are fixed percentages; at 0 there is nothing smaller and at 9 nothing larger,
    // so one button is disabled. From 10 on the size follows the window and both buttons are off.
    // The entries are visited out of order, so each state must come from the new index alone.
    for (const Zoom& z : {Zoom{4, "zoom", true, true}, Zoom{10, "auto", false, false}, Zoom{11, "fitHeight", false, false},
                         Zoom{12, "fitWidth", false, false}, Zoom{9, "zoom", false, true}, Zoom{0, "zoom", true, false}}) {
        viewer->ComboBoxZoom->setCurrentIndex(z.index);
        EXPECT_EQ(viewer->ScaleMode(), z.mode) << z.index;
        EXPECT_EQ(viewer->SpeedButtonZoomIn->isEnabled(), z.in) << z.index;
        EXPECT_EQ(viewer->SpeedButtonZoomOut->isEnabled(), z.out) << z.index;
    }
    // The loop ended at index 0, so the zoom is put back to 100 before the step is tried. One
    // click on the zoom button then leads to the next entry, 125.
    viewer->ComboBoxZoom->setCurrentIndex(4);
    EXPECT_EQ(viewer->ZoomPercent(), 100);
    QTest::mouseClick(viewer->SpeedButtonZoomIn, Qt::LeftButton);
    EXPECT_EQ(viewer->ZoomPercent(), 125);

    // Four quarter turns to the right must end where they began. One to the left then has to wrap
    // round below Normal.
    for (int i = 0; i < 4; ++i) QTest::mouseClick(viewer->SpeedButtonRotateRight, Qt::LeftButton);
    EXPECT_EQ(viewer->Rotation(), TfrmPDFViewer::TRotation::Normal);
    QTest::mouseClick(viewer->SpeedButtonRotateLeft, Qt::LeftButton);
    EXPECT_EQ(viewer->Rotation(), TfrmPDFViewer::TRotation::Rotate90CounterClockwise);

    // Printing goes into a PDF file, so the result can be opened and its pages counted. One page
    // out of three shows that only the current page was printed; the saved copy below must have
    // all three.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("impresso.pdf"));
    viewer->PrintCurrentPage(printer);
    std::unique_ptr<Poppler::Document> printed(Poppler::Document::load(dir.filePath("impresso.pdf")));
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->numPages(), 1);

    viewer->SaveCopy(dir.filePath("copia.pdf").toStdString());
    std::unique_ptr<Poppler::Document> copy(Poppler::Document::load(dir.filePath("copia.pdf")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numPages(), 3);
    viewer->SaveBitmap(dir.filePath("pagina.bmp").toStdString());
    EXPECT_FALSE(QImage(dir.filePath("pagina.bmp")).isNull());

    const std::string info = viewer->InfoText();
    // The title comes from the properties that MakePdf wrote, and the lines end with a carriage
    // return and a line feed. The document counts as searchable although its text is on page 3
    // only.
    EXPECT_NE(info.find("Titulo: Documento de teste\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Documento pesquisável: Sim"), std::string::npos);
    // Closing lets go of the document but does not delete the viewer, which the unique_ptr still
    // owns, so it can be asked afterwards.
    viewer->close();
    EXPECT_FALSE(viewer->DocumentActive());
}

namespace {

// A two-page PDF of 200 by 200 points written by hand: on page 1 a web link over the top left quarter and a
// link to page 2 over the bottom right quarter.
std::string MakeLinkedPdf(const QString& AFile) {
    // The position in this list is the object number less one: the catalogue is 1, the page tree
    // 2, the pages 3 and 4, the links 5 and 6. The references in the texts rely on it, so a new
    // object belongs at the end. PDF counts y from the bottom, which makes 100 to 200 the upper
    // half.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 100 100 200] /Border [0 0 0] "
        "/A << /S /URI /URI (https://exemplo.test/edital) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 0 200 100] /Border [0 0 0] /Dest [4 0 R /Fit] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is added, this is the byte at which the object starts. The
        // cross-reference table needs exactly that position.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table has one entry more than there are objects, here 7 for 6, because entry 0 heads the
    // list of free objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        // Each entry of the table must be exactly 20 bytes long: 10 digits, a blank, 5 digits, a
        // blank, the letter, a blank and the line end. Readers work out the place of an entry from
        // that length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps each line end a single byte, as the offsets assume. The temporary stream
    // closes at the end of the statement, so the file is ready for the caller.
    std::ofstream(AFile.toStdString(), std::ios::binary) << pdf;
    return AFile.toStdString();
}

}  // namespace

TEST_F(DesktopForms, PdfViewerFollowsTheLinksOfThePageClicked) {
    QTemporaryDir dir;
    TfrmPDFViewer viewer;
    viewer.Initialize(TArrayValue{TVariant(MakeLinkedPdf(dir.filePath("links.pdf")))});
    ASSERT_TRUE(viewer.DocumentActive());
    viewer.show();
    viewer.ComboBoxZoom->setCurrentIndex(4);  // 100%: the view is the page's 200 by 200 points
    // The click positions below are given in view pixels and hold only at this size. A wrong size
    // stops the test here instead of giving wrong links.
    ASSERT_EQ(viewer.PdfView->size(), QSize(200, 200));
    std::vector<std::string> shown;
    // While this sink is set, messages go into the list instead of opening a box, so the clicks do
    // not wait for an answer. A web link shows itself through its address in such a message. The
    // sink that was active before is kept for the end of the test.
    auto previous = TRadOzarMessage::SetSink([&](const TRecMessageParams& p) {
        shown.push_back(p.PMessage);
        return TModalResult(0);
    });
    // A quarter turn clockwise takes the point x, y of a 200 by 200 view to 200 - y, x. The web
    // link at 50, 50 thus moves to 150, 50, and the page link at 150, 150 to 50, 150.
    struct Case {
        TfrmPDFViewer::TRotation rotation;
        QPoint web, go, none;  // where the view shows the web link, the page link and no link
    } cases[] = {
        {TfrmPDFViewer::TRotation::Normal, {50, 50}, {150, 150}, {150, 50}},
        {TfrmPDFViewer::TRotation::Rotate90Clockwise, {150, 50}, {50, 150}, {50, 50}},
        {TfrmPDFViewer::TRotation::Rotate180, {150, 150}, {50, 50}, {50, 150}},
        {TfrmPDFViewer::TRotation::Rotate90CounterClockwise, {50, 150}, {150, 50}, {150, 150}},
    };
    // The rotations are listed in clockwise order, so one turn to the right leads from each case
    // to the next.
    for (const Case& c : cases) {
        while (viewer.Rotation() != c.rotation) viewer.RotateRight();
        // The case before ended on page 2, which has no links, so each case starts again from page
        // 1. The page link is clicked last because it leaves the page that the other two clicks
        // need.
        viewer.GoToPage(1);
        shown.clear();
        QTest::mouseClick(viewer.PdfView, Qt::LeftButton, {}, c.none);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(viewer.PageNumber(), 1);
        QTest::mouseClick(viewer.PdfView, Qt::LeftButton, {}, c.web);
        EXPECT_EQ(shown, std::vector<std::string>{"https://exemplo.test/edital"}) << int(c.rotation);
        EXPECT_EQ(viewer.PageNumber(), 1);
        QTest::mouseClick(viewer.PdfView, Qt::LeftButton, {}, c.go);
        EXPECT_EQ(viewer.PageNumber(), 2) << int(c.rotation);
        // Page 2 has no links.
        EXPECT_FALSE(viewer.PdfViewLinkClick(c.web));
    }
    // The sink writes into a local list, so the earlier one is put back before that list goes out
    // of scope.
    TRadOzarMessage::SetSink(previous);
    // The progress panel of the design is never shown.
    EXPECT_FALSE(viewer.PanelProgress->isVisible());
    EXPECT_EQ(viewer.ButtonCancel->text(), QString("Cancel"));
    EXPECT_EQ(viewer.ProgressBar->parentWidget(), viewer.PanelProgress);
    viewer.close();
}

TEST_F(DesktopForms, PdfViewerWithoutADocumentSavesNothing) {
    QTemporaryDir dir;
    TfrmPDFViewer viewer;
    ASSERT_FALSE(viewer.DocumentActive());
    const std::string copy = dir.filePath("copia.pdf").toStdString(), picture = dir.filePath("pagina.bmp").toStdString();
    EXPECT_THROW(viewer.SaveCopy(copy), std::runtime_error);
    EXPECT_THROW(viewer.SaveBitmap(picture), std::runtime_error);
    // The refusal must come before the target is opened; an empty file left behind would be found
    // here.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(picture));
    EXPECT_FALSE(viewer.PdfViewLinkClick(QPoint(1, 1)));
    // After a document was shown and closed, the same.
    viewer.Initialize(TArrayValue{TVariant(MakeLinkedPdf(dir.filePath("links.pdf")))});
    viewer.SaveBitmap(picture);
    // The picture has the width of the view, so it is saved as shown and not at a size of its own.
    EXPECT_EQ(QImage(QString::fromStdString(picture)).width(), viewer.PdfView->width());
    viewer.close();
    // A fresh name is used since the first picture exists by now. What counts is that closing
    // brings the viewer back to refusing, as it did before a document was opened.
    EXPECT_THROW(viewer.SaveBitmap(dir.filePath("outra.bmp").toStdString()), std::runtime_error);
}

TEST_F(DesktopForms, OnePageDocumentHasNoNavigationAndSearchableCountsTheFirstFivePages) {
    QTemporaryDir dir;
    const std::string one = MakePdf(dir.filePath("um.pdf"), 1, {});
    TfrmPDFViewer viewer;
    viewer.Initialize(TArrayValue{TVariant(one)});
    EXPECT_EQ(viewer.SpeedButtonPageNumber->text(), QString("1 de 1"));
    // With one page there is nowhere to go, so the button with the page number is disabled along
    // with the four that turn pages.
    for (QToolButton* b : {viewer.SpeedButtonFirstPage, viewer.SpeedButtonPreviousPage, viewer.SpeedButtonNextPage,
                           viewer.SpeedButtonLastPage, viewer.SpeedButtonPageNumber})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(TModulesLibrary::IsPDFSearchable(one));
    // Text on page 3 is within the first five pages and counts, while text on page 6 alone does
    // not. A file that cannot be opened throws, so it cannot be mistaken for one without text.
    EXPECT_TRUE(TModulesLibrary::IsPDFSearchable(MakePdf(dir.filePath("tres.pdf"), 3, {3})));
    EXPECT_FALSE(TModulesLibrary::IsPDFSearchable(MakePdf(dir.filePath("seis.pdf"), 6, {6})));
    EXPECT_THROW(TModulesLibrary::IsPDFSearchable(dir.filePath("nada.pdf").toStdString()), std::runtime_error);
}

TEST_F(DesktopForms, ViewerChoiceOpensOnlyExistingPdfFilesAndPassesTheNameAsOneArgument) {
    QTemporaryDir dir;
    // The opener of the test writes its arguments, one a line.
    const std::string seen = dir.filePath("argumentos.txt").toStdString();
    const std::string opener = dir.filePath("opener.sh").toStdString();
    {
        // The inner block closes the stream, so the script is completely written before it is made
        // executable and started.
        std::ofstream script(opener);
        // The arguments go into a temporary file that is renamed when it is complete. The test
        // waits for the final name to appear, so it cannot read a half-written list.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << seen << ".tmp'\nmv '" << seen
               << ".tmp' '" << seen << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The opener is shared by the whole program and not part of the form or the fixture, so the
    // test has to set it back at its end.
    TModulesLibrary::DesktopOpener = opener;

    const std::string missing = dir.filePath("falta.pdf").toStdString();
    QString message;
    auto answered = AnswerNextModal([&](QWidget* box) {
        message = LabelText(box, "lblMessageText");
        Click(box, "BTN_OK");
    });
    TModulesLibrary::PDFViewer(missing, TModulesLibrary::TViewer::tvExternal);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(message.toStdString(), "Arquivo (" + missing + ") não localizado.");

    // A shell that read the name would run "touch x" in the program's working folder.
    const std::filesystem::path trace = std::filesystem::current_path() / "x";
    // A file left by an earlier run would look like a command that was carried out, so it is
    // removed before the name is passed on.
    std::filesystem::remove(trace);
    const QString odd = dir.filePath("nome com espaço; $(touch x).pdf");
    MakePdf(odd, 1, {});
    TModulesLibrary::PDFViewer(odd.toStdString(), TModulesLibrary::TViewer::tvExternal);
    // The opener is a program of its own and may still be running when PDFViewer returns, so the
    // test waits for its output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(seen); }, 5000));
    std::ifstream in(seen);
    std::string line, all;
    int lines = 0;
    // Each argument took one line. A name split at its blanks would give several lines, so one
    // line with the full name shows that it went through whole.
    while (std::getline(in, line)) {
        all = line;
        ++lines;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(all, odd.toStdString());
    EXPECT_FALSE(std::filesystem::exists(trace));
    // The command in the name could also have run in the folder of the document, so that place is
    // checked as well.
    EXPECT_FALSE(std::filesystem::exists(dir.filePath("x").toStdString()));

    // A file that is not a PDF goes to no program.
    std::filesystem::remove(seen);
    // The list of the first call has just been removed, so a file of that name would now mean that
    // the opener was started for the text file. This file does exist, so it is refused for what it
    // is and not for being missing.
    const std::string text = dir.filePath("nota.txt").toStdString();
    std::ofstream(text) << "x";
    auto refused = AnswerNextModal([](QWidget* box) { Click(box, "BTN_OK"); });
    TModulesLibrary::PDFViewer(text, TModulesLibrary::TViewer::tvExternal);
    EXPECT_TRUE(*refused);
    EXPECT_FALSE(std::filesystem::exists(seen));
    TModulesLibrary::DesktopOpener = "xdg-open";
}
