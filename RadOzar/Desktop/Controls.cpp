/*
 * Supplies the Qt side of the desktop controls: button pictures, a thumbnail list, a date field,
 * table grids with their export to xlsx, and helpers for focus, linked data fields and dialogs.
 * Pictures come from the current framework state first and from a lazily built table of drawn
 * placeholders second. For an export, dataset records become typed grid items, and the type of
 * each item's value then decides what kind of sheet cell is written. Row 0 of a grid is treated as
 * its heading row by filling, clearing and searching alike. Column tags and read-only marks live
 * in the header items, so replacing a header item drops them.
 */
#include "RadOzar/Desktop/Controls.h"

#include "RadOzar/MessageClass.h"
#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/VariablesClass.h"
#include "platform/text/TextUtil.h"

#include <xlsxwriter.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <stdexcept>

using platform::db::TFieldType;
using platform::db::TMemDataSet;
using platform::db::TValue;
using platform::text::Trim;
using platform::text::Upper;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A placeholder picture: a rounded square in a colour taken from the name, the first letters of the
// name's subject, lighter under the mouse and grey when disabled.
QByteArray Placeholder(const std::string& name, int status) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The hash is reduced to 0..359, the hue range fromHsv takes, so one name gets the same colour
    // in its three states before the status changes it.
    const uint hue = qHash(QString::fromStdString(name)) % 360;
    QColor colour = QColor::fromHsv(static_cast<int>(hue), 150, 190);
    // Status 1 keeps the plain colour, 2 is the picture under the mouse (25% brighter) and 3 the
    // disabled one; SetButtonPictures relies on the same numbering.
    if (status == 2) colour = colour.lighter(125);
    if (status == 3) colour = QColor(190, 190, 190);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    // The message icons show their sign; the others the first letters of their subject.
    static const std::pair<const char*, const char*> kSigns[] = {
        {"IMG_MSG_ATENCAO", "!"}, {"IMG_MSG_ERRO", "X"}, {"IMG_MSG_PERGUNTA", "?"}, {"IMG_MSG_INFO", "i"}};
    // Takes two letters after the first underscore: "BTN_OK" gives "OK" and "BTN_PREV_IMPRIMIR"
    // gives "PR". A name without an underscore, such as "FBPRIMEIRO", gives an empty subject, and
    // the drawing below then uses the name's own first two letters, "FB".
    QString subject = QString::fromStdString(name).section('_', 1).left(2);
    for (auto [icon, sign] : kSigns)
        if (name == icon) {
            subject = sign;
            f.setPixelSize(20);
        }
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, subject.isEmpty() ? QString::fromStdString(name).left(2) : subject);
    // The painter has to let go of the image before it is encoded below.
    p.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

platform::db::TFieldDef Field(const char* name, TFieldType type, int size) {
    platform::db::TFieldDef f;
    f.Name = name;
    f.DataType = type;
    f.Size = size;
    return f;
}

// Hands out the pointer by reference, so Instance can fill it while Exists can look at it without
// creating anything.
TDMResourcesGeral*& ResourcesInstance() {
    static TDMResourcesGeral* instance = nullptr;
    return instance;
}

}  // namespace

// ---- images ----

const std::vector<std::string>& TDMResourcesGeral::ImageNames() {
    static const std::vector<std::string> names = {
        "BTN_OK", "BTN_NAO", "BTN_CANCELAR", "BTN_ABORTAR", "BTN_REPETIR", "BTN_IGNORAR", "BTN_TODOS", "BTN_AJUDA",
        "BTN_VOLTAR", "BTN_DETALHES", "BTN_DEBUGTRACE", "BTN_SUPORTE", "BTN_ATUALIZAR", "BTN_SAIR", "BTN_AVANCAR",
        "BTN_CARREGAR", "BTN_EXCLUIR", "BTN_DESMARCAR", "BTN_EDITAR", "BTN_GRAVAR", "BTN_IMPORTAR", "BTN_IMPRIMIR",
        "BTN_MAIS", "BTN_NOVO", "BTN_PAGTOEXTRA", "BTN_PESQUISAR", "BTN_SELECIONAR", "BTN_VISUALIZAR",
        "BTN_VINCULAR", "BTN_PREV_IMPRIMIR", "FBPRIMEIRO", "FBULTIMO", "FBPROXIMO", "FBANTERIOR", "IMG_ASSISTENTE",
        "IMG_FUNCOES", "IMG_LOGOXV", "IMG_NAVEGACAO", "IMG_MSG_ATENCAO", "IMG_MSG_ERRO", "IMG_MSG_PERGUNTA",
        "IMG_MSG_INFO", "IMG_GRID_CHECK"};
    return names;
}

// Builds three rows for each image name, one per status. Image reads the columns by position (0
// name, 1 status, 2 picture bytes), so the order of these AddField calls and of the values in
// AppendRow must stay in step with it.
TDMResourcesGeral::TDMResourcesGeral() {
    FImages.AddField(Field("NomeBotao", TFieldType::ftString, 30));
    FImages.AddField(Field("IDStatus", TFieldType::ftInteger, 4));
    FImages.AddField(Field("Arquivo", TFieldType::ftBlob, 0));
    FImages.AddField(Field("TipoArquivo", TFieldType::ftString, 20));
    for (const std::string& name : ImageNames())
        for (int status = 1; status <= 3; ++status) {
            const QByteArray png = Placeholder(name, status);
            FImages.AppendRow({TValue::Text(name), TValue::Int(status), TValue::Bytes(std::string(png.constData(), png.size())),
                               TValue::Text("PNG")});
        }
    FImages.First();
}

// Copies the pictures into the current framework state. Instance calls it once, right after
// construction; if there is no current state at that moment nothing is copied, and ImagePixmap
// still finds the pictures through its second lookup.
void TDMResourcesGeral::DataModuleCreate() {
    if (TVariables* vars = TVariables::Current()) vars->FillDictImageResource(FImages);
}

// Creates the table on first use. Drawing the placeholders includes text, so a running
// QGuiApplication is needed by then.
TDMResourcesGeral& TDMResourcesGeral::Instance() {
    TDMResourcesGeral*& instance = ResourcesInstance();
    if (!instance) {
        // The pointer is set before DataModuleCreate runs, so a nested call to Instance during the
        // copy gets this same object instead of building a second one.
        instance = new TDMResourcesGeral();  // lives as long as the application
        instance->DataModuleCreate();
    }
    return *instance;
}

bool TDMResourcesGeral::Exists() { return ResourcesInstance() != nullptr; }

// Scans the rows for name and status, ignoring the case of the name. An unknown name or a status
// outside 1 to 3 gives an empty string, which callers take as "no picture".
std::string TDMResourcesGeral::Image(const std::string& AName, int AStatus) const {
    const std::string name = Upper(AName);
    for (int r = 0; r < FImages.RecordCount(); ++r) {
        const auto& row = FImages.Row(r);
        if (Upper(row[0].RawText()) == name && row[1].RawInt() == AStatus) return row[2].RawText();
    }
    return {};
}

namespace radozar::desktop {

namespace {

// Gives the header item of a column, creating an empty one where the grid has none, because the
// tag and the read-only mark need an item to be stored on. The grid owns the new item. A null grid
// or a column out of range gives null.
QTableWidgetItem* HeaderOf(QTableWidget* AGrid, int AColumn) {
    if (!AGrid || AColumn < 0 || AColumn >= AGrid->columnCount()) return nullptr;
    QTableWidgetItem* header = AGrid->horizontalHeaderItem(AColumn);
    if (!header) AGrid->setHorizontalHeaderItem(AColumn, header = new QTableWidgetItem(QString()));
    return header;
}

}  // namespace

// Reading does not create a header item: a null grid, a missing header and a column without a tag
// all give 0, so a stored tag of 0 cannot be told from none.
int ColumnTag(const QTableWidget* AGrid, int AColumn) {
    const QTableWidgetItem* header = AGrid ? AGrid->horizontalHeaderItem(AColumn) : nullptr;
    return header ? header->data(kColumnTagRole).toInt() : 0;
}

void SetColumnTag(QTableWidget* AGrid, int AColumn, int ATag) {
    if (QTableWidgetItem* header = HeaderOf(AGrid, AColumn)) header->setData(kColumnTagRole, ATag);
}

bool ColumnReadOnly(const QTableWidget* AGrid, int AColumn) {
    const QTableWidgetItem* header = AGrid ? AGrid->horizontalHeaderItem(AColumn) : nullptr;
    return header && header->data(kColumnReadOnlyRole).toBool();
}

// Stores the mark on the header and applies it to the cells that exist now. Positions without an
// item are skipped, and items added later keep their own flags unless this is called again.
void SetColumnReadOnly(QTableWidget* AGrid, int AColumn, bool AReadOnly) {
    QTableWidgetItem* header = HeaderOf(AGrid, AColumn);
    if (!header) return;
    header->setData(kColumnReadOnlyRole, AReadOnly);
    for (int row = 0; row < AGrid->rowCount(); ++row)
        if (QTableWidgetItem* item = AGrid->item(row, AColumn))
            item->setFlags(AReadOnly ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
}

// Looks in the current framework state first, then in the built-in table. In the built-in table a
// missing hot picture (status 2) falls back to the normal one. Unknown names and bytes that cannot
// be decoded give a null pixmap, which callers must test for.
QPixmap ImagePixmap(const std::string& AName, int AStatus, QSize ASize) {
    const std::string name = Upper(AName);
    std::string data;
    if (TVariables* vars = TVariables::Current()) data = vars->GetImageResource(name, AStatus);
    if (data.empty()) {
        const TDMResourcesGeral& resources = TDMResourcesGeral::Instance();
        data = resources.Image(name, AStatus);
        if (data.empty() && AStatus == 2) data = resources.Image(name, 1);
    }
    QPixmap pixmap;
    if (!data.empty()) pixmap.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<uint>(data.size()));
    // The aspect ratio is kept, so the result may be smaller than ASize in one direction: a 32x32
    // picture asked for at 48x24 comes back as 24x24.
    if (!pixmap.isNull() && ASize.isValid()) pixmap = pixmap.scaled(ASize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

void ApplyGlowButtonLook(QPushButton* AButton) {
    AButton->setProperty("GlowLook", true);
    AButton->setStyleSheet(
        "QPushButton { background: #F9F9F9; border: 1px solid #C7C7C7; text-align: left; padding-left: 4px; }"
        "QPushButton:hover { border-color: #336699; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 #BEDBE7, stop:1 #B6D7E3); }"
        "QPushButton:pressed { border-color: #525252; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 #E1F0F5, stop:1 #B6D7E3); }"
        "QPushButton:focus { border: 1px solid #336699; }");
    AButton->setCursor(Qt::PointingHandCursor);
}

// Puts the three states into one icon. When no picture is found at all, the button keeps the icon
// it had, yet the "Picture" property still records the requested name.
void SetButtonPictures(QAbstractButton* AButton, const std::string& APicture) {
    QIcon icon;
    const QPixmap normal = ImagePixmap(APicture, 1), hot = ImagePixmap(APicture, 2), disabled = ImagePixmap(APicture, 3);
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    // Active is the icon mode Qt uses while the mouse is over the button.
    if (!hot.isNull()) icon.addPixmap(hot, QIcon::Active);
    if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
    if (!icon.isNull()) AButton->setIcon(icon);
    AButton->setProperty("Picture", QString::fromStdString(APicture));
}

}  // namespace radozar::desktop

// ---- thumbnails ----

namespace {

// Passes painting back to the list, which holds the thumbnails. The row of the index is the
// position of the thumbnail, so the list's items need no data of their own.
class TThumbnailDelegate : public QAbstractItemDelegate {
public:
    explicit TThumbnailDelegate(TPictureList* list) : QAbstractItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        list_->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected,
                        option.state & QStyle::State_HasFocus);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(list_->ThumbnailSize(), list_->ThumbnailSize());
    }

private:
    TPictureList* list_;
};

}  // namespace

TPictureList::TPictureList(QWidget* AParent) : QListWidget(AParent) {
    // setItemDelegate does not take ownership; the delegate is freed with the list because the
    // list is its parent.
    setItemDelegate(new TThumbnailDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setProperty("radozarClass", "TPictureList");
}

TPictureList::~TPictureList() = default;

// Appends an empty thumbnail for the caller to fill in. Thumbnails are held through unique_ptr, so
// the returned reference survives further calls to Add and ends with Clear or ShowFolder. Inside
// an update the matching list item appears only when the update ends.
TThumbnail& TPictureList::Add() {
    FThumbnails.push_back(std::make_unique<TThumbnail>());
    SyncItems();
    return *FThumbnails.back();
}

void TPictureList::Clear() {
    FThumbnails.clear();
    SyncItems();
}

// Just the call that brings the count back to zero syncs the items, so nested updates cost one
// refresh. A surplus call is ignored and cannot make the count negative.
void TPictureList::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SyncItems();
}

// Brings the number of list items in line with the number of thumbnails. Items are added and
// removed at the end, which is enough because an item carries nothing but its row.
void TPictureList::SyncItems() {
    if (FUpdateCount > 0) return;
    // Acts as a lock: while items are added or removed, a nested call returns at once and
    // paintEvent draws nothing.
    FUpdateCount = 1;
    const int before = count();
    while (count() > Count()) delete takeItem(count() - 1);
    while (count() < Count()) addItem(new QListWidgetItem());
    // Counts the syncs that changed the number of items, not the items themselves.
    if (count() != before) ++FItemCountChanges;
    if (FOrientation == TThumbnailOrientation::toHorizontal) SetColumns(Count());
    FUpdateCount = 0;
    viewport()->update();
}

void TPictureList::ShowFolder(const std::string& AFolderName) {
    BeginUpdate();
    FThumbnails.clear();
    const std::filesystem::path pattern(AFolderName);
    const QDir dir(Q(pattern.parent_path().string()));
    const QString mask = Q(pattern.filename().string());
    // Keeps the slash, so file names can be appended directly. Without any slash find_last_of
    // gives npos, npos + 1 wraps to 0, and the folder is empty: the file names stay relative.
    std::string folder = AFolderName.substr(0, AFolderName.find_last_of('/') + 1);
    for (const QString& entry : dir.entryList(QStringList{mask.isEmpty() ? "*" : mask}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString ext = QFileInfo(entry).suffix().toUpper();
        // Applied on top of the mask, so a PNG file is left out even when the mask is "*".
        if (ext != "JPG" && ext != "JPEG" && ext != "GIF" && ext != "BMP" && ext != "ICO" && ext != "WMF") continue;
        FThumbnails.push_back(std::make_unique<TThumbnail>());
        TThumbnail& t = *FThumbnails.back();
        t.Filename = folder + entry.toStdString();
        t.Source = TThumbnailSource::tsFile;
        t.Caption = entry.toStdString();
        // A buffered list reads nothing here; DrawItem loads each picture when its cell is first
        // painted.
        if (!FBuffered) {
            try {
                // A failure stops the listing, and the thumbnails added so far, including the one
                // that failed, stay in the list.
                LoadPicture(t);
            } catch (...) {
                EndUpdate();  // the list is usable again; the failure goes on
                throw;
            }
        }
    }
    EndUpdate();
}

// Reads the file of a thumbnail once. Thumbnails without a file name, or whose source is not a
// file, are left alone.
void TPictureList::LoadPicture(TThumbnail& t) {
    if (t.Loaded || t.Filename.empty() || t.Source != TThumbnailSource::tsFile) return;
    // Set before the read, so a file that fails raises once and is not tried again; otherwise a
    // buffered list would go back to the disk on each repaint of that cell.
    t.Loaded = true;
    ++FFilesRead;
    if (!t.Picture.load(Q(t.Filename))) throw std::runtime_error("Formato de imagem inválido: " + t.Filename);
}

// The height left for one row of thumbnails beside a horizontal scroll bar and the frames. With a
// height of 120, a 16-pixel scroll bar and a frame width of 2 it is 120 - 16 - 8 = 96. For a very
// low widget it can be zero or negative, so callers check it.
int TPictureList::ItemExtent() const {
    return height() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

// Sets the cell size and rebuilds the flow for the current orientation. Horizontal gives a single
// unwrapped row with cells as tall as the widget allows; vertical gives square cells that wrap
// when a column count is set.
void TPictureList::SetThumbnailSize(int ASize) {
    FThumbnailSize = ASize;
    if (FOrientation == TThumbnailOrientation::toHorizontal) {
        setFlow(QListView::LeftToRight);
        setWrapping(false);
        const int extent = std::max(ItemExtent(), 1);
        setGridSize(QSize(ASize, extent));
        SetColumns(Count());
    } else {
        setFlow(QListView::LeftToRight);
        setWrapping(FColumns > 0);
        setGridSize(QSize(ASize, ASize));
    }
    viewport()->update();
}

void TPictureList::SetOrientation(TThumbnailOrientation AValue) {
    if (AValue == FOrientation) return;
    FOrientation = AValue;
    // Applies the same size again, because flow, wrapping and grid size all depend on the
    // orientation.
    SetThumbnailSize(FThumbnailSize);
}

void TPictureList::SetShowCaption(bool AValue) {
    if (AValue == FShowCaption) return;
    FShowCaption = AValue;
    viewport()->update();
}

void TPictureList::SetShowSelection(bool AValue) {
    if (AValue == FShowSelection) return;
    FShowSelection = AValue;
    viewport()->update();
}

// Stores the count without touching the layout; SetThumbnailSize reads it when it decides on
// wrapping. In horizontal orientation SyncItems sets it to the number of thumbnails.
void TPictureList::SetColumns(int AValue) { FColumns = AValue; }

void TPictureList::resizeEvent(QResizeEvent* e) {
    QListWidget::resizeEvent(e);
    // A size of 0 or less leaves the columns alone.
    if (FColumns > 0 && FOrientation == TThumbnailOrientation::toVertical && FThumbnailSize > 0) {
        // Whole thumbnails per row: a width of 500 with a size of 120 gives 4. A widget narrower
        // than one thumbnail gives 0, which is not stored, because 0 would mean "no wrapping".
        const int c = width() / FThumbnailSize;
        if (c > 0 && c != FColumns) FColumns = c;
    }
    // In a single row the cell height follows the widget, so it has to be worked out again on each
    // resize.
    if (FOrientation == TThumbnailOrientation::toHorizontal && FThumbnailSize > 0 && ItemExtent() > 0)
        setGridSize(QSize(FThumbnailSize, ItemExtent()));
}

// Skips painting during an update, when items and thumbnails may differ in number. SyncItems asks
// for a repaint at the end, so nothing stays undrawn.
void TPictureList::paintEvent(QPaintEvent* e) {
    if (FUpdateCount > 0) return;
    QListWidget::paintEvent(e);
}

// Centres the picture in the cell, shrinking it to fit but not enlarging it. A 200x100 picture in
// a 50x50 cell has ratios 4 and 2; the larger one decides, giving 50x25 placed 12 pixels down. A
// 20x10 picture keeps its size. An empty picture or cell gives an invalid rectangle.
QRect TPictureList::FitRect(QSize APicture, QRect ARect) {
    const int wr = ARect.width(), hr = ARect.height();
    if (wr <= 0 || hr <= 0 || APicture.isEmpty()) return {};
    const double rw = double(APicture.width()) / wr, rh = double(APicture.height()) / hr;
    QSize size = APicture;
    if (rw > 1 || rh > 1) {
        if (rw > rh) size = QSize(wr, static_cast<int>(APicture.height() / rw));
        else size = QSize(static_cast<int>(APicture.width() / rh), hr);
    }
    return QRect(ARect.left() + (wr - size.width()) / 2, ARect.top() + (hr - size.height()) / 2, size.width(), size.height());
}

// Paints one cell: background, caption, picture, then the focus frame. An index outside the list
// still gets its background.
void TPictureList::DrawItem(QPainter& p, int AIndex, QRect ARect, bool ASelected, bool AFocused) {
    const QPalette& pal = palette();
    const bool highlight = ASelected && FShowSelection;
    const QColor back = highlight ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    p.save();
    p.setPen(QPen(back, 2));
    p.setBrush(back);
    p.drawRect(ARect);
    QRect r = ARect.adjusted(2, 2, -2, -2);
    if (AIndex >= 0 && AIndex < Count()) {
        TThumbnail& t = Item(AIndex);
        // A file that cannot be read leaves its cell without a picture: nothing may leave a paint.
        if (FBuffered && t.Picture.isNull()) {
            try {
                LoadPicture(t);
            } catch (const std::exception&) {
            }
        }
        if (FShowCaption) {
            p.setPen(highlight ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            const QString caption = p.fontMetrics().elidedText(Q(t.Caption), Qt::ElideRight, r.width());
            p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, caption);
            // Takes the caption's line off the bottom, so the picture is fitted above the text and
            // does not cover it.
            r.setBottom(r.bottom() - p.fontMetrics().height());
        }
        if (!t.Picture.isNull()) {
            const QRect target = FitRect(t.Picture.size(), r);
            // A very flat picture can shrink to a height of 0: 1000x1 in a 50-pixel cell gives
            // 50x0. Such a target is not drawn.
            if (target.isValid()) p.drawPixmap(target, t.Picture);
        }
    }
    if (AFocused) {
        p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // One pixel narrower and lower, because drawRect with a one-pixel pen draws its right and
        // bottom lines just outside the given size.
        p.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

// ---- date edit ----

TXvDateEdit::TXvDateEdit(QWidget* AParent) : QLineEdit(AParent) {
    // Fixes the separators and shows "_" for digits not typed yet.
    setInputMask("99/99/9999;_");
    setFixedHeight(21);
    setProperty("radozarClass", "TXvDateEdit");
}

// Checks the typed date and reports a bad one in a modal box. Returns true for a valid date and
// for an empty field, false once the message has been shown.
bool TXvDateEdit::ValidateEdit() {
    QString typed = text();
    // With an input mask text() leaves out the blanks but keeps the separators, so an untouched
    // field reads "//". Without the slashes nothing is left, and an empty field is accepted.
    if (QString(typed).remove('/').trimmed().isEmpty()) return true;
    // Needs two-digit day and month and a four-digit year of a real day: "31/02/2024" and a
    // half-typed "01/02/" both fail.
    const QDate date = QDate::fromString(typed, "dd/MM/yyyy");
    if (date.isValid()) return true;
    // The box moves the focus while it is open; the flag keeps focusOutEvent from checking again
    // and opening a second box.
    FValidating = true;
    if (ClearKeyPress) {
        // A null receiver means the waiting key events of all objects. Keys typed ahead would
        // otherwise reach the box and could close it unread.
        QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
        QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromUtf8("Data inválida: ") + typed,
                    QMessageBox::Ok, window());
    box.setObjectName("XvDateEditMessage");
    box.exec();
    // The focus returns once the box has gone (its window gives the focus back first).
    QTimer::singleShot(0, this, [this] {
        // The field may have been hidden or disabled by the time the timer fires. The timer is
        // bound to this object, so it does not fire for a destroyed one.
        if (!isEnabled() || !isVisible()) return;
        window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    });
    FValidating = false;
    return false;
}

void TXvDateEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Losing the focus cannot be refused here, so the result is not used; on a bad date
    // ValidateEdit's timer brings the focus back.
    if (!FValidating) ValidateEdit();
}

// ---- grids ----

TRecStringGridConfig DefaultStringGridConfig() {
    TRecStringGridConfig c;
    // The one row is the heading row that DataSetToGrid fills; records are added below it.
    c.RowCount = 1;
    c.ColCount = 1;
    c.ColumnSizeStretch = true;
    c.AutoNumAlign = true;
    c.DefaultColWidth = 150;
    c.ExcelStyleDecimalSeparator = false;
    c.FixedCols = 0;
    c.FixedRows = 0;
    c.FontSize = 11;
    c.FloatFormat = "%.2n";
    c.FormatType = 0;
    return c;
}

TRecGridIOConfig DefaultGridIOConfig() {
    TRecGridIOConfig c;
    c.GridStartRow = 0;
    c.GridStartCol = 0;
    // Sheet positions count from 1 and grid positions from 0; ExportExcell takes the 1 off before
    // it writes.
    c.XlsStartCol = 1;
    c.XlsStartRow = 1;
    c.ExportCellFormats = true;
    c.ExportCellProperties = true;
    c.ExportCellSizes = true;
    c.DateFormat = "dd/mm/yyyy";
    return c;
}

void TRadOzarDesktop::DefaultPropertiesAdvColumnGrid(QTableWidget* g) {
    if (g->columnCount() < 1) g->setColumnCount(1);
    // Allows sections as narrow as the 16-pixel first column set below.
    g->horizontalHeader()->setMinimumSectionSize(0);
    g->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    g->setColumnWidth(0, 16);
    g->verticalHeader()->setVisible(false);  // fixed column width 0
    g->setFrameShape(QFrame::NoFrame);
    // QTableWidget does not act on these names: they are values kept on the widget for other code
    // to read, and the visible look comes from the style sheet.
    g->setProperty("Look", "glCustom");
    g->setProperty("SelectionRectangleColor", "#7096D6");
    g->setProperty("ActiveCellColor", "#0075B0");
    g->setProperty("FloatingFooterColor", "#D2D2D2");
    g->setStyleSheet(
        "QTableWidget { gridline-color: white; selection-background-color: #D0E1E8; selection-color: black; }"
        "QTableWidget::item:focus { background: #0075B0; color: white; border: 1px solid #7096D6; }"
        "QHeaderView::section { background: #53ABCE; color: white; border: 1px solid white; }");
}

// Empties the grid below its heading row and leaves ARowsStart rows. A start of 1 keeps just the
// heading row, and 0 removes that too. With AClearColumns the columns are cut or extended to
// AColStart and the heading row and header items are emptied as well.
void TRadOzarDesktop::ClearGrid(QTableWidget* g, int ARowsStart, bool AFooterShow, bool AClearColumns, int AColStart) {
    g->setUpdatesEnabled(false);
    const auto mode = g->selectionMode();
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Drops the rows from 25 on with their items, so the loop below has 24 rows at most to empty.
    // takeItem hands the item over, hence the delete; for an empty cell that is a delete of null,
    // which does nothing.
    g->setRowCount(25);
    for (int r = 1; r < 25; ++r)
        for (int c = 0; c < g->columnCount(); ++c) delete g->takeItem(r, c);
    g->setRowCount(std::max(ARowsStart, 0));
    for (int r = 1; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) delete g->takeItem(r, c);
    if (g->rowCount() > 1) g->setCurrentCell(1, g->currentColumn() < 0 ? 0 : g->currentColumn());
    if (AClearColumns) {
        g->setColumnCount(std::max(AColStart, 0));
        for (int c = 0; c < g->columnCount(); ++c) {
            for (int r = 0; r < g->rowCount(); ++r) delete g->takeItem(r, c);
            g->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
        }
    }
    g->setSelectionMode(mode);
    g->setProperty("FloatingFooterVisible", AFooterShow);
    g->setUpdatesEnabled(true);
}

// Returns the first row whose cells match all the values, AValues[i] being compared with column
// AColumns[i], or -1. Both sides are trimmed and case counts. A cell without an item reads as
// empty text, so an empty value matches it.
int TRadOzarDesktop::FindInGridIndex(QTableWidget* g, const std::vector<std::string>& AValues,
                                     const std::vector<int>& AColumns, bool AShowMessage, bool AFocusLine) {
    // The lists are read in pairs, so they must be equally long; an empty search would otherwise
    // match the first data row.
    if (AValues.size() != AColumns.size() || AValues.empty()) return -1;
    for (int r = 1; r < g->rowCount(); ++r) {
        bool all = true;
        for (size_t i = 0; i < AColumns.size() && all; ++i) {
            const QTableWidgetItem* item = g->item(r, AColumns[i]);
            const std::string cell = item ? item->text().toStdString() : std::string();
            all = Trim(cell) == Trim(AValues[i]);
        }
        if (!all) continue;
        if (AShowMessage)
            TRadOzarMessage::ShowMessage(std::string("Esse código já está presente na linha n.º ") + std::to_string(r), "",
                                         TMsgDlgType::mtWarning);
        if (AFocusLine) g->selectRow(r);
        return r;
    }
    return -1;
}

int TRadOzarDesktop::FindInGridIndex(QTableWidget* g, const std::string& AValueFind, int AColumn, bool AShowMessage,
                                     bool AFocusLine) {
    return FindInGridIndex(g, std::vector<std::string>{AValueFind}, std::vector<int>{AColumn}, AShowMessage, AFocusLine);
}

bool TRadOzarDesktop::FindInGrid(QTableWidget* g, const std::string& AValueFind, int AColumn, bool AShowMessage) {
    return FindInGridIndex(g, AValueFind, AColumn, AShowMessage, false) >= 0;
}

bool TRadOzarDesktop::FindInGrid(QTableWidget* g, const std::vector<std::string>& AValues,
                                 const std::vector<int>& AColumns, bool AShowMessage) {
    return FindInGridIndex(g, AValues, AColumns, AShowMessage, false) >= 0;
}

// ---- export ----

namespace {

// Days since 30/12/1899 as Qt dates.
QDateTime FromDateTime(double v) {
    // Day 0 is the base and the fraction is the time of day, so 1.5 becomes 31/12/1899 12:00. UTC
    // keeps local clock changes out of the sum, and rounding to whole milliseconds stops
    // 11:59:59.9999 from being cut down.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return base.addMSecs(static_cast<qint64>(std::llround(v * 86400000.0)));
}

void Check(lxw_error e) {
    if (e != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(e));
}

// Turns the grid's float format into a spreadsheet one: "%.2n" gives "#,##0.00" and "%.0n" gives
// "#,##0". Other forms give "0.00".
std::string FloatFormatOf(const std::string& AFloatFormat) {
    // "%.Nn": thousands separated, N decimals.
    if (AFloatFormat.size() >= 4 && AFloatFormat[0] == '%' && AFloatFormat[1] == '.' && AFloatFormat.back() == 'n') {
        // atoi stops at the closing "n", so "2n" reads as 2.
        const int decimals = std::atoi(AFloatFormat.substr(2).c_str());
        return decimals > 0 ? "#,##0." + std::string(static_cast<size_t>(decimals), '0') : "#,##0";
    }
    return "0.00";
}

}  // namespace

// Writes the field names into row 0 and adds the records after the rows already present, so a grid
// of five rows receives its first record in row 5. Columns are added when there are too few, not
// removed.
void TRadOzarDesktop::DataSetToGrid(const TMemDataSet& ds, QTableWidget* g) {
    const int fields = ds.FieldCount();
    if (g->columnCount() < fields) g->setColumnCount(fields);
    if (g->rowCount() < 1) g->setRowCount(1);
    QFont bold = g->font();
    bold.setBold(true);
    for (int f = 0; f < fields; ++f) {
        auto* head = new QTableWidgetItem(Q(ds.FieldDefs()[static_cast<size_t>(f)].Name));
        head->setFont(bold);
        g->setItem(0, f, head);
    }
    // Starts at the dataset's current record, so records before it are left out; the caller
    // positions the dataset first.
    for (int r = ds.RecNo(); r < ds.RecordCount(); ++r) {
        const int row = g->rowCount();
        g->setRowCount(row + 1);
        const auto& values = ds.Row(r);
        for (int f = 0; f < fields; ++f) {
            const auto& def = ds.FieldDefs()[static_cast<size_t>(f)];
            const TValue& v = values[static_cast<size_t>(f)];
            auto* item = new QTableWidgetItem();
            // The values are stored typed rather than as text, because ExportExcell picks the
            // sheet cell type from them. A null leaves an item without a value, which the export
            // writes as nothing.
            switch (def.DataType) {
                case TFieldType::ftSmallint:
                case TFieldType::ftInteger:
                case TFieldType::ftLargeint:
                    if (!v.IsNull()) item->setData(Qt::EditRole, static_cast<qlonglong>(v.ToInt64()));
                    break;
                case TFieldType::ftFloat:
                case TFieldType::ftBCD:
                    if (!v.IsNull()) item->setData(Qt::EditRole, v.ToDouble());
                    break;
                case TFieldType::ftDate:
                    if (!v.AsText().empty()) item->setData(Qt::EditRole, FromDateTime(v.ToDouble()).date());
                    break;
                case TFieldType::ftDateTime:
                case TFieldType::ftTime:
                    if (!v.AsText().empty()) item->setData(Qt::EditRole, FromDateTime(v.ToDouble()));
                    break;
                default: {
                    std::string text = Trim(v.AsText());
                    const std::string name = Upper(def.Name);
                    // The column name alone decides this, whatever its case: CNPJ goes through
                    // StrZero with a width of 14, CPF with 11.
                    if (name == "CNPJ") text = TRadOzarStrings::StrZero(TVariant(text), 14, false);
                    else if (name == "CPF") text = TRadOzarStrings::StrZero(TVariant(text), 11, false);
                    item->setText(Q(text));
                }
            }
            g->setItem(row, f, item);
        }
    }
}

// Exports through a temporary grid that is not shown. Records start after the configured rows:
// with RowCount 1 directly under the headings, with RowCount 5 after four blank rows. A dataset
// with fields but no records gives a file with the headings alone.
bool TRadOzarDesktop::ExportExcell(const TMemDataSet& ds, const std::string& AFileName, const TRecExportGridConfig& cfg) {
    const TRecStringGridConfig sg = cfg.StringGrid.SetDefault ? DefaultStringGridConfig() : cfg.StringGrid;
    QTableWidget grid;
    grid.setRowCount(sg.RowCount);
    grid.setColumnCount(sg.ColCount);
    grid.horizontalHeader()->setDefaultSectionSize(sg.DefaultColWidth > 0 ? sg.DefaultColWidth : 150);
    grid.horizontalHeader()->setStretchLastSection(sg.ColumnSizeStretch);
    QFont font = grid.font();
    if (sg.FontSize > 0) font.setPointSize(sg.FontSize);
    grid.setFont(font);
    // Carries the float format to the grid export, which reads it back from this property.
    grid.setProperty("FloatFormat", Q(sg.FloatFormat));
    DataSetToGrid(ds, &grid);
    if (grid.rowCount() < 1) return true;
    return ExportExcell(&grid, AFileName, cfg);
}

// Fills the caller's grid before exporting it, so the records stay visible there, and rows the
// grid already had go into the file too.
bool TRadOzarDesktop::ExportExcell(const TMemDataSet& ds, QTableWidget* g, const std::string& AFileName,
                                   const TRecExportGridConfig& cfg) {
    DataSetToGrid(ds, g);
    if (g->rowCount() < 1) return true;
    return ExportExcell(g, AFileName, cfg);
}

// Writes the grid cell by cell. Failures raise; a normal return is true.
bool TRadOzarDesktop::ExportExcell(QTableWidget* g, const std::string& AFileName, const TRecExportGridConfig& cfg) {
    const TRecGridIOConfig io = cfg.GridIO.SetDefault ? DefaultGridIOConfig() : cfg.GridIO;
    const std::string floatFormat =
        FloatFormatOf(g->property("FloatFormat").isValid() ? g->property("FloatFormat").toString().toStdString()
                                                           : DefaultStringGridConfig().FloatFormat);
    lxw_workbook* workbook = workbook_new(AFileName.c_str());
    if (!workbook) throw std::runtime_error("Não foi possível criar o arquivo " + AFileName);
    try {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format* bold = workbook_add_format(workbook);
        format_set_bold(bold);
        lxw_format* number = workbook_add_format(workbook);
        format_set_num_format(number, floatFormat.c_str());
        lxw_format* date = workbook_add_format(workbook);
        format_set_num_format(date, io.DateFormat.empty() ? "dd/mm/yyyy" : io.DateFormat.c_str());
        lxw_format* dateTime = workbook_add_format(workbook);
        format_set_num_format(dateTime, ((io.DateFormat.empty() ? std::string("dd/mm/yyyy") : io.DateFormat) + " hh:mm:ss").c_str());
        // Zero-based sheet position of the first exported cell. With XlsStartRow 3 and
        // GridStartRow 1 the base is 2, and grid row 1 lands at 2 + 1 - 1 = 2, the third row of
        // the sheet.
        const int rowBase = std::max(io.XlsStartRow, 1) - 1, colBase = std::max(io.XlsStartCol, 1) - 1;
        for (int r = std::max(io.GridStartRow, 0); r < g->rowCount(); ++r) {
            for (int c = std::max(io.GridStartCol, 0); c < g->columnCount(); ++c) {
                const QTableWidgetItem* item = g->item(r, c);
                if (!item) continue;
                const auto xr = static_cast<lxw_row_t>(rowBase + r - io.GridStartRow);
                const auto xc = static_cast<lxw_col_t>(colBase + c - io.GridStartCol);
                const QVariant v = item->data(Qt::EditRole);
                // Bold is carried over for whole numbers and text. Doubles take the number format
                // instead, since a cell has a single format.
                lxw_format* own = io.ExportCellFormats && item->font().bold() ? bold : nullptr;
                switch (v.userType()) {
                    case QMetaType::Int:
                    case QMetaType::LongLong:
                        Check(worksheet_write_number(sheet, xr, xc, static_cast<double>(v.toLongLong()), own));
                        break;
                    case QMetaType::Double:
                        Check(worksheet_write_number(sheet, xr, xc, v.toDouble(), io.ExportCellFormats ? number : nullptr));
                        break;
                    case QMetaType::QDate: {
                        const QDate d = v.toDate();
                        lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                        // Dates get their format even when cell formats are switched off: a sheet
                        // stores a date as a number and would show it as one.
                        Check(worksheet_write_datetime(sheet, xr, xc, &dt, date));
                        break;
                    }
                    case QMetaType::QDateTime: {
                        // DataSetToGrid builds its times in UTC, so this gives back the same clock
                        // time whatever the local time zone.
                        const QDateTime t = v.toDateTime().toUTC();
                        lxw_datetime dt = {t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                           t.time().minute(), t.time().second() + t.time().msec() / 1000.0};
                        Check(worksheet_write_datetime(sheet, xr, xc, &dt, dateTime));
                        break;
                    }
                    default: {
                        const std::string text = item->text().toStdString();
                        if (!text.empty()) Check(worksheet_write_string(sheet, xr, xc, text.c_str(), own));
                    }
                }
            }
        }
        // Turns pixels into the sheet's character widths, with 8 as the least: 100 pixels give
        // about 14.3, and 40 pixels give 5.7, raised to 8.
        if (io.ExportCellSizes)
            for (int c = std::max(io.GridStartCol, 0); c < g->columnCount(); ++c)
                worksheet_set_column(sheet, static_cast<lxw_col_t>(colBase + c - io.GridStartCol),
                                     static_cast<lxw_col_t>(colBase + c - io.GridStartCol),
                                     std::max(8.0, g->columnWidth(c) / 7.0), nullptr);
    } catch (...) {
        // workbook_close also frees the workbook, so it is needed on failure too. Its own result
        // is ignored here to let the first error through.
        workbook_close(workbook);
        throw;
    }
    // The library assembles the file at this point, so a bad path or a full disk shows up here and
    // not in the cell writes.
    Check(workbook_close(workbook));
    return true;
}

// ---- controls ----

QWidget* TRadOzarDesktop::ComponentParent(QWidget* AControl) {
    // Returns the parent of a control and, when that parent is a tab page, brings the page to the
    // front. A disabled page or tab gives null, which ends the climb in ComponentFocus.
    QWidget* parent = AControl ? AControl->parentWidget() : nullptr;
    if (!parent) return nullptr;
    // A page of a tab widget: its parent is the tab widget's stack.
    if (auto* stack = qobject_cast<QStackedWidget*>(parent->parentWidget()))
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int index = tabs->indexOf(parent);
            if (index >= 0) {
                if (!tabs->isTabEnabled(index) || !parent->isEnabled()) return nullptr;
                tabs->setCurrentIndex(index);
            }
        }
    return parent;
}

bool TRadOzarDesktop::ComponentFocus(QWidget* AControl) {
    if (!AControl) return false;
    auto canFocus = [AControl] {
        return AControl->isEnabled() && AControl->isVisibleTo(AControl->window()) &&
               AControl->focusPolicy() != Qt::NoFocus;
    };
    // The body is empty because ComponentParent does the work: each step up may open a tab page.
    // The test looks at the original control each time, not at the ancestor, so a control inside
    // nested tabs becomes reachable once its pages are in front.
    for (QWidget* w = AControl; !canFocus() && w; w = ComponentParent(w)) {
    }
    if (!canFocus()) return false;
    AControl->setFocus(Qt::OtherFocusReason);
    return true;
}

// Gives the dataset field a control is linked to, and only while its data source is editing. A
// control without a "DataField" name, without a source or with an unknown field gives nothing; the
// focus is still set when asked for.
std::optional<platform::db::TField> TRadOzarDesktop::GetDBField(QWidget* AControl, bool ASetFocus) {
    std::optional<platform::db::TField> field;
    if (!AControl) return field;
    const std::string name = AControl->property("DataField").toString().toStdString();
    if (!name.empty())
        if (TDataSource* source = TDataSource::Of(AControl); source && source->Editing())
            if (const int index = source->DataSet->FindField(name); index >= 0)
                field.emplace(source->DataSet, index);
    if (ASetFocus) ComponentFocus(AControl);
    return field;
}

void TRadOzarDesktop::SetDataSetControlsReadOnly(TDataSource* ADataSource) {
    if (!ADataSource) return;
    const TDataSource::TState s = ADataSource->State;
    const bool readOnly = s == TDataSource::TState::dsEdit || s == TDataSource::TState::dsInsert ||
                          s == TDataSource::TState::dsSetKey;
    for (QWidget* control : ADataSource->Links()) {
        // Every linked control gets the property; the text editors below are also switched through
        // their own setter.
        control->setProperty("ReadOnly", readOnly);
        if (auto* edit = dynamic_cast<QLineEdit*>(control)) edit->setReadOnly(readOnly);
        else if (auto* memo = dynamic_cast<QPlainTextEdit*>(control)) memo->setReadOnly(readOnly);
        else if (auto* text = dynamic_cast<QTextEdit*>(control)) text->setReadOnly(readOnly);
    }
}

// Writes the value to the linked field, if that can be edited now, and then to the editor itself.
// Outside editing only the shown text changes. A null control passes through without effect on the
// value.
void TRadOzarDesktop::SetEditValue(QWidget* AControl, const std::string& AValue, bool ASetFocus, bool AForceKeyEnter) {
    if (std::optional<platform::db::TField> field = GetDBField(AControl, false)) {
        if (TDataSource* source = TDataSource::Of(AControl))
            source->SetFieldText(source->DataSet->FindField(field->FieldName()), AValue);
    }
    if (auto* edit = dynamic_cast<QLineEdit*>(AControl)) edit->setText(Q(AValue));
    else if (auto* memo = dynamic_cast<QPlainTextEdit*>(AControl)) memo->setPlainText(Q(AValue));
    else if (auto* text = dynamic_cast<QTextEdit*>(AControl)) text->setPlainText(Q(AValue));
    if (ASetFocus) ComponentFocus(AControl);
    if (AForceKeyEnter) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : AControl;
        if (target) {
            // Posted, not sent: the key is handled after the caller returns to the event loop. It
            // goes to the focused widget, so ASetFocus above decides who gets it. Qt frees posted
            // events.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        }
    }
}

// Finds a button by the control's name with its prefix exchanged, and clicks it. "DBEdCliente"
// with size 3 and prefix "Btn" looks for "BtndCliente"; the next try cuts 4 characters and looks
// for "FBCDCliente". The retries end at size 6. A disabled button is returned too, though click
// does nothing on it.
QAbstractButton* TRadOzarDesktop::SearchAndClickAdvGlowButton(QWidget* ASender, int ASizePrefix, const std::string& APrefix) {
    QWidget* control = ASender ? ASender : QApplication::focusWidget();
    if (!control) return nullptr;
    const std::string own = control->objectName().toStdString();
    std::string rest = ASizePrefix < static_cast<int>(own.size()) ? own.substr(static_cast<size_t>(std::max(ASizePrefix, 0))) : "";
    const QString name = Q(Trim((APrefix + rest).substr(0, 100)));
    QAbstractButton* button = nullptr;
    // Goes from the nearest scope outwards, so of two buttons with the same name the one beside
    // the control wins.
    for (QWidget* scope : {control->parentWidget(), control->window(), QApplication::activeWindow()}) {
        if (!scope) continue;
        button = scope->findChild<QPushButton*>(name);
        if (button) break;
    }
    if (button) {
        button->click();
        return button;
    }
    if (ASizePrefix < 6) return SearchAndClickAdvGlowButton(control, ASizePrefix + 1, "FBCD");
    return nullptr;
}

// True when the control or one of its direct children is in at least one of the given states;
// deeper descendants are not looked at.
bool TRadOzarDesktop::ControlCheckState(QWidget* AControl, const std::vector<TControlStateFlag>& AStates) {
    if (!AControl) return false;
    auto inState = [&AStates](QWidget* w) {
        for (TControlStateFlag s : AStates) {
            switch (s) {
                case TControlStateFlag::csLButtonDown:
                    if (w->underMouse() && (QApplication::mouseButtons() & Qt::LeftButton)) return true;
                    break;
                case TControlStateFlag::csClicked:
                    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isDown()) return true;
                    break;
                case TControlStateFlag::csFocusing:
                    if (w->hasFocus()) return true;
                    break;
            }
        }
        return false;
    };
    if (inState(AControl)) return true;
    const auto children = AControl->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // From 255 direct children on, only the control's own state counts.
    if (children.size() >= 255) return false;
    for (QWidget* child : children)
        if (inState(child)) return true;
    return false;
}

bool TRadOzarDesktop::ControlCheckClick(QWidget* AControl) {
    return ControlCheckState(AControl, {TControlStateFlag::csLButtonDown, TControlStateFlag::csClicked,
                                        TControlStateFlag::csFocusing});
}

bool TRadOzarDesktop::ControlCheckClick(const std::vector<QWidget*>& AControls) {
    for (QWidget* w : AControls)
        if (ControlCheckClick(w)) return true;
    return false;
}

std::string TRadOzarDesktop::SelectDirectory(const std::string& AInitialDir, const std::string& ATitle, const std::string&) {
    // Drops what follows the last slash: "/data/reports/" opens "/data/reports", while
    // "/data/reports" opens "/data". Cancelling the dialog gives an empty string.
    const std::string dir = std::filesystem::path(AInitialDir).parent_path().string();
    return QFileDialog::getExistingDirectory(nullptr, Q(ATitle), Q(dir), QFileDialog::ShowDirsOnly).toStdString();
}

std::string TRadOzarDesktop::SelectFile(const std::string& AInitialDir, const std::string& ATitle, const std::string& ALabelButton,
                                        const std::string& ADefaultExt, const std::string& AFilter) {
    QFileDialog dialog(nullptr, Q(ATitle), Q(std::filesystem::path(AInitialDir).parent_path().string()));
    dialog.setLabelText(QFileDialog::Accept, Q(ALabelButton));
    dialog.setDefaultSuffix(Q(ADefaultExt));
    // "name|mask|name|mask" pairs.
    QStringList filters;
    const QStringList parts = Q(AFilter).split('|');
    // "Planilhas|*.xlsx;*.xls" becomes "Planilhas (*.xlsx *.xls)", the form Qt expects. A last
    // name without a mask is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

// Returns the first picture whose caption matches, ignoring case, or null. The pointer leads into
// the list's own thumbnail, so it ends with Clear or ShowFolder. In a buffered list the picture
// may still be empty if its cell has not been painted.
const QPixmap* TRadOzarDesktop::PictureGetByCaption(TPictureList* AList, const std::string& ACaption) {
    if (!AList) return nullptr;
    for (int i = 0; i < AList->Count(); ++i)
        if (Q(AList->Item(i).Caption).compare(Q(ACaption), Qt::CaseInsensitive) == 0) return &AList->Item(i).Picture;
    return nullptr;
}

// ---- modules library ----

void TModulesLibrary::SetGridsVisual(QTableWidget* g) {
    g->setProperty("ActiveCellColor", "#B6CAEA");
    g->setProperty("SelectionRectangle", true);
    g->setProperty("SelectionRectangleColor", "#7096D6");
    g->setProperty("ShowSelection", false);
    QPalette pal = g->palette();
    pal.setColor(QPalette::Base, Qt::white);
    // This colour shows only in grids that have alternating row colours switched on.
    pal.setColor(QPalette::AlternateBase, QToolTip::palette().color(QPalette::ToolTipBase));
    g->setPalette(pal);
    // The selection itself is not painted; the current cell gets the rectangle.
    g->setStyleSheet("QTableWidget { background: white; selection-background-color: transparent; selection-color: black; }"
                     "QTableWidget::item:focus { background: #B6CAEA; border: 1px solid #7096D6; }");
}

void TModulesLibrary::ReportExecute(int, const TReportConfig*, TReportPreview) {
    throw std::runtime_error(
        "Implementação não realizada; por favor, informe a Orvane Sistemas a seguinte mensagem: Erro - "
        "RadOzar.Modules.LibraryClass.001.");
}
