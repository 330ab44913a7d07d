// The framework's desktop controls and their operations, on Qt Widgets:
// - the image store of the desktop forms (TDMResourcesGeral: pictures under "NAME|status", status 1 normal,
//   2 under the mouse, 3 disabled), the glow-button look and the button pictures;
// - TPictureList, a list of thumbnails (vertical list or horizontal strip) that loads each file only when
//   its cell is first drawn (Buffered);
// - TXvDateEdit, the date field that checks the typed date (dd/mm/yyyy) when it is left;
// - TRadOzarDesktop, the grid look, clearing and searching grids, the export of a dataset to an .xlsx file
//   (libxlsxwriter), focus on hidden tab pages, values put into controls, buttons clicked by name and the
//   folder and file dialogs;
// - TModulesLibrary's grid look and report entry point, TModulesExDict.
// The framework's grid is a QTableWidget, its glow button a QPushButton. Main thread only.
#pragma once

#include "RadOzar/Desktop/DataSource.h"

#include "RadOzar/ConstantsClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/VariablesClass.h"
#include "platform/db/DataSet.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace radozar::desktop {

// The picture stored under the name (upper case) and status: the current framework variables' store when
// one is current and holds it, else the resource module's. For status 2 without a picture, status 1's. An
// empty pixmap when neither has it; ASize scales it.
QPixmap ImagePixmap(const std::string& AName, int AStatus, QSize ASize = QSize());
// The glow-button look (colours of the framework's buttons, focus shown by the border).
void ApplyGlowButtonLook(QPushButton* AButton);
// The normal, hot and disabled pictures of APicture, each used only when the store has it.
void SetButtonPictures(QAbstractButton* AButton, const std::string& APicture);

// Per-column settings of a grid, kept in its header items: the column's tag (0 when unset), whether it is
// read-only (its cells lose the editable flag; cells added later are the caller's), and its colour.
constexpr int kColumnTagRole = Qt::UserRole + 1;
constexpr int kColumnReadOnlyRole = Qt::UserRole + 2;
constexpr int kColumnColorRole = Qt::UserRole + 3;
int ColumnTag(const QTableWidget* AGrid, int AColumn);
void SetColumnTag(QTableWidget* AGrid, int AColumn, int ATag);
bool ColumnReadOnly(const QTableWidget* AGrid, int AColumn);
void SetColumnReadOnly(QTableWidget* AGrid, int AColumn, bool AReadOnly);

}  // namespace radozar::desktop

// The resource module: the framework's button and picture images, one row per image and status in
// cdsResourcesImages (NomeBotao, IDStatus, Arquivo: PNG data, TipoArquivo). The images are plain
// placeholders drawn at creation, under the framework's names. Created once per process, on the main
// thread; at its creation it hands its rows to the current framework variables (FillDictImageResource).
class TDMResourcesGeral {
public:
    static TDMResourcesGeral& Instance();
    static bool Exists();
    const platform::db::TMemDataSet& cdsResourcesImages() const { return FImages; }
    // The PNG data of NAME|status, or empty.
    std::string Image(const std::string& AName, int AStatus) const;
    // The names of the images it carries.
    static const std::vector<std::string>& ImageNames();

private:
    TDMResourcesGeral();
    void DataModuleCreate();
    platform::db::TMemDataSet FImages;
};

// ---- thumbnails ----

enum class TThumbnailOrientation { toVertical, toHorizontal };
enum class TThumbnailSource { tsPicture, tsFile };

struct TThumbnail {
    QPixmap Picture;
    std::string Filename;
    TThumbnailSource Source = TThumbnailSource::tsPicture;
    std::string Caption;
    int32_t Tag = 0;
    // Whether the picture was read from Filename.
    bool Loaded = false;
};

class TPictureList : public QListWidget {
public:
    explicit TPictureList(QWidget* AParent = nullptr);
    ~TPictureList() override;

    // Adds a thumbnail (the list's items follow unless an update is open).
    TThumbnail& Add();
    void Clear();
    int Count() const { return static_cast<int>(FThumbnails.size()); }
    TThumbnail& Item(int AIndex) { return *FThumbnails.at(static_cast<size_t>(AIndex)); }
    // The thumbnails of image files (.jpg, .jpeg, .gif, .bmp, .ico, .wmf, any case) that match the
    // pattern (a folder and a file mask, such as "/photos/*.*"), captioned with their file names.
    void ShowFolder(const std::string& AFolderName);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    int ThumbnailSize() const { return FThumbnailSize; }
    void SetThumbnailSize(int ASize);
    TThumbnailOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TThumbnailOrientation AValue);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool AValue);
    bool ShowSelection() const { return FShowSelection; }
    void SetShowSelection(bool AValue);
    bool Buffered() const { return FBuffered; }
    void SetBuffered(bool AValue) { FBuffered = AValue; }
    int Columns() const { return FColumns; }
    void SetColumns(int AValue);
    // Pictures read from files so far (each file is read once).
    int FilesRead() const { return FFilesRead; }
    // How often the list's item count changed.
    int ItemCountChanges() const { return FItemCountChanges; }

    // Draws one cell (the delegate calls it).
    void DrawItem(QPainter& APainter, int AIndex, QRect ARect, bool ASelected, bool AFocused);
    // The rectangle a picture of APicture's size gets in the cell ARect (scaled down to fit, centred).
    static QRect FitRect(QSize APicture, QRect ARect);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void SyncItems();
    void LoadPicture(TThumbnail& AThumb);
    int ItemExtent() const;

    std::vector<std::unique_ptr<TThumbnail>> FThumbnails;
    int FUpdateCount = 0;
    bool FShowCaption = true;
    TThumbnailOrientation FOrientation = TThumbnailOrientation::toVertical;
    int FThumbnailSize = 64;
    bool FBuffered = true;
    bool FShowSelection = false;
    int FColumns = 0;
    int FFilesRead = 0;
    int FItemCountChanges = 0;
};

// ---- date edit ----

class TXvDateEdit : public QLineEdit {
public:
    explicit TXvDateEdit(QWidget* AParent = nullptr);
    // Keystrokes already queued are thrown away before the message of an invalid date.
    bool ClearKeyPress = true;
    // The check of the typed text; false (after the message "Data inválida: " + text, focus given back)
    // when it is not a date. An empty field (only the separators) passes.
    bool ValidateEdit();

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool FValidating = false;
};

// ---- grid export and control operations ----

// Settings of the grid that receives the data and of the spreadsheet writer; with SetDefault the defaults.
TRecStringGridConfig DefaultStringGridConfig();
TRecGridIOConfig DefaultGridIOConfig();

class TRadOzarDesktop {
public:
    static void DefaultPropertiesAdvColumnGrid(QTableWidget* AGrid);
    static void DefaultPropertiesAdvGlowButton(QPushButton* AButton) { radozar::desktop::ApplyGlowButtonLook(AButton); }
    static void ClearGrid(QTableWidget* AGrid, int ARowsStart, bool AFooterShow, bool AClearColumns, int AColStart);
    static bool FindInGrid(QTableWidget* AGrid, const std::string& AValueFind, int AColumn, bool AShowMessage);
    static int FindInGridIndex(QTableWidget* AGrid, const std::string& AValueFind, int AColumn, bool AShowMessage,
                               bool AFocusLine);
    static bool FindInGrid(QTableWidget* AGrid, const std::vector<std::string>& AValues, const std::vector<int>& AColumns,
                           bool AShowMessage);
    static int FindInGridIndex(QTableWidget* AGrid, const std::vector<std::string>& AValues,
                               const std::vector<int>& AColumns, bool AShowMessage, bool AFocusLine);

    // The dataset from its current record on, through a new grid set up from StringGrid.
    static bool ExportExcell(const platform::db::TMemDataSet& ACDSExport, const std::string& AFileName,
                             const TRecExportGridConfig& AExportGridConfig);
    // The same through the given grid, which keeps its own settings.
    static bool ExportExcell(const platform::db::TMemDataSet& ACDSExport, QTableWidget* AGridExport,
                             const std::string& AFileName, const TRecExportGridConfig& AExportGridConfig);
    // A filled grid.
    static bool ExportExcell(QTableWidget* AGridExport, const std::string& AFileName,
                             const TRecExportGridConfig& AExportGridConfig);
    // Fills the grid from the dataset (row 0: the field names in bold).
    static void DataSetToGrid(const platform::db::TMemDataSet& ACDS, QTableWidget* AGrid);

    // Shows the tab pages that hide the control and gives it the focus; whether it can take it.
    static bool ComponentFocus(QWidget* AControl);
    // The control's parent, made the current page of its tab widget when it is a page (nullptr when that
    // page is hidden or disabled).
    static QWidget* ComponentParent(QWidget* AControl);
    // The dataset field that a data-aware control edits: with a "DataField" that is not empty and a
    // "DataSource" (TDataSource) whose dataset is in edit or insert state, that field of the current row;
    // otherwise none. With ASetFocus the control then gets the focus (ComponentFocus).
    static std::optional<platform::db::TField> GetDBField(QWidget* AControl, bool ASetFocus);
    // Puts a value into a control: into its data field when GetDBField gives one, and into its text (edits,
    // memos); with ASetFocus the focus; with AForceKeyEnter a press and release of Enter.
    static void SetEditValue(QWidget* AControl, const std::string& AValue, bool ASetFocus, bool AForceKeyEnter);
    // Every control bound to the data source becomes read-only exactly while the source is in edit, insert or
    // set-key state.
    static void SetDataSetControlsReadOnly(TDataSource* ADataSource);
    // Clicks the button named APrefix + the control's name from character ASizePrefix + 1 on, sought
    // among the control's siblings, then its window's widgets; else, while ASizePrefix is below 6, tries
    // again with ASizePrefix + 1 and the prefix "FBCD". Returns the button clicked, or nullptr.
    static QAbstractButton* SearchAndClickAdvGlowButton(QWidget* ASender, int ASizePrefix, const std::string& APrefix);
    // Control states: the left button held on it, pressed (a button held down), taking the focus.
    enum class TControlStateFlag { csLButtonDown, csClicked, csFocusing };
    // Whether the control, or one of its direct children (when it has fewer than 255), is in one of the states.
    static bool ControlCheckState(QWidget* AControl, const std::vector<TControlStateFlag>& AStates);
    // The states of a click in progress; the list form: whether any control is in one.
    static bool ControlCheckClick(QWidget* AControl);
    static bool ControlCheckClick(const std::vector<QWidget*>& AControls);
    static std::string SelectDirectory(const std::string& AInitialDir, const std::string& ATitle,
                                       const std::string& ALabelButton);
    static std::string SelectFile(const std::string& AInitialDir, const std::string& ATitle,
                                  const std::string& ALabelButton, const std::string& ADefaultExt,
                                  const std::string& AFilter);
    // The picture of the first thumbnail whose caption equals ACaption (any case), or nullptr.
    static const QPixmap* PictureGetByCaption(TPictureList* AList, const std::string& ACaption);
};

// The string dictionary of the modules layer.
class TModulesExDict : public TRadOzarExDict {};

class TModulesLibrary : public TRadOzarLibrary {
public:
    // The framework's grid look (selection rectangle drawn, selection itself hidden).
    static void SetGridsVisual(QTableWidget* AGrid);
    // Always raises: reports are not built here.
    [[noreturn]] static void ReportExecute(int AReportsID, const TReportConfig* AReportConfig,
                                           TReportPreview AReportPreview);

    enum class TViewer { tvAutomatic, tvInternal, tvExternal };
    // Shows a PDF file in the framework's viewer form or the desktop's opener; never raises (failures are
    // shown in an information box). Defined with the viewer.
    static void PDFViewer(const std::string& AFileName, TViewer AViewer, QWidget* ASender = nullptr);
    // Whether one of the first five pages holds more than 10 characters of text.
    static bool IsPDFSearchable(const std::string& AFileName);
    // The desktop's opener (a setting of the program; "xdg-open" by default).
    static inline std::string DesktopOpener = "xdg-open";
    // Whether the internal viewer can render (poppler is linked in: always true here; a setting may turn
    // the internal viewer off).
    static inline bool InternalViewerAvailable = true;
};
