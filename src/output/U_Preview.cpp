/*
 * Shows a report in a maximised modal window with page navigation, zoom and printing. Execute
 * hands the report to the viewer and runs the window; showing it moves the focus to the page
 * field, and the first entry into that field generates the pages. Buttons, menu entries and the
 * keys pressed in the page field all end in calls on the viewer, whose signals bring the page
 * number and status text back to the window. The zoom list, its translations and the table of zoom
 * settings share one order, which has to be kept when an entry is added.
 */
#include "output/U_Preview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <ui/application.h>
#include <ui/format.h>

#include "session/U_Datamodule_Library.h"

TF_Preview* F_Preview = nullptr;

namespace {

// The navigation pictures: a bar and one or two arrow heads pointing the way.
QIcon navigationIcon(bool forward, bool toEnd) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    // The shapes are drawn pointing right; for the backward icons this transform maps x to 16 - x.
    // The tip moves from 11 to 5 and the bar from 11.5-13.5 to 2.5-4.5. It must be set before the
    // first drawing call.
    if (!forward) p.setTransform(QTransform(-1, 0, 0, 1, 16, 0));
    QPainterPath head;
    head.moveTo(5, 3);
    head.lineTo(11, 8);
    head.lineTo(5, 13);
    head.closeSubpath();
    p.drawPath(head);
    if (toEnd) p.drawRect(QRectF(11.5, 3, 2, 10));
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

QLabel* groupTitle(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ui::navy());
    l->setPalette(pal);
    l->move(6, 3);
    return l;
}

QFrame* loweredPanel(const QString& name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return f;
}

// Masks out other modifiers, such as the keypad flag, before comparing: Ctrl+Home on the keypad
// still counts, Ctrl+Shift+Home does not.
bool exactlyCtrl(Qt::KeyboardModifiers shift) {
    return (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
}

}  // namespace

TF_Preview::TF_Preview(QWidget* owner) : QDialog(owner) {
    setObjectName("F_Preview");
    setWindowTitle("Visualização");
    setFont(ui::screenFont());
    resize(979, 692);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(55);
    auto* edge = new QFrame(ToolBar1);
    edge->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // ToolBar1 has no layout that could stretch this line, so it gets a fixed width of 4000 pixels
    // and the tool bar clips what sticks out.
    edge->setGeometry(0, 53, 4000, 2);

    B_Sair = new ui::SpeedButton("B_Sair", "&Sair", "Fechar a janela", ui::Glyph::Exit, ToolBar1);
    B_Sair->setFixedSize(65, 50);
    B_Sair->move(0, 2);
    B_Imprime = new ui::SpeedButton("B_Imprime", "&Imprime", "Imprimir o relatório", ui::Glyph::Print, ToolBar1);
    B_Imprime->setFixedSize(65, 50);
    B_Imprime->move(65, 2);
    ToolButton7 = new ui::ToolBarDivider("ToolButton7", 8, ToolBar1);
    ToolButton7->setGeometry(130, 2, 8, 50);

    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName("Panel4");
    Panel4->setGeometry(138, 2, 543, 50);

    Panel2 = loweredPanel("Panel2", Panel4);
    Panel2->setGeometry(0, 0, 155, 49);
    Label2 = groupTitle("Label2", "Paginação", Panel2);
    SpeedButton3 = new ui::SpeedButton("SpeedButton3", QString(), "Primeira página", ui::Glyph::None, Panel2);
    SpeedButton4 = new ui::SpeedButton("SpeedButton4", QString(), "Página anterior", ui::Glyph::None, Panel2);
    SpeedButton5 = new ui::SpeedButton("SpeedButton5", QString(), "Próxima página", ui::Glyph::None, Panel2);
    SpeedButton6 = new ui::SpeedButton("SpeedButton6", QString(), "Última página", ui::Glyph::None, Panel2);
    // The buttons are 25 pixels wide. The second ends at 34 + 25 = 59 and the third starts at 98,
    // which leaves the gap where NumEdit1 sits, from 61 to 95.
    const struct {
        ui::SpeedButton* button;
        int left;
        bool forward, toEnd;
    } navigation[] = {{SpeedButton3, 7, false, true},
                      {SpeedButton4, 34, false, false},
                      {SpeedButton5, 98, true, false},
                      {SpeedButton6, 125, true, true}};
    for (const auto& n : navigation) {
        n.button->setIcon(navigationIcon(n.forward, n.toEnd));
        n.button->setIconSize(QSize(16, 16));
        n.button->setFixedSize(25, 25);
        n.button->move(n.left, 20);
    }
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName("NumEdit1");
    NumEdit1->setGeometry(61, 19, 34, 24);
    NumEdit1->setToolTip("Ir para a página ...");
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    QFont pageFont = ui::screenFont();
    pageFont.setPointSize(10);
    pageFont.setBold(true);
    NumEdit1->setFont(pageFont);
    NumEdit1->setValue(1);

    Panel3 = loweredPanel("Panel3", Panel4);
    Panel3->setGeometry(158, 0, 138, 49);
    Label3 = groupTitle("Label3", "Zoom", Panel3);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName("AdrockComboBox1");
    AdrockComboBox1->setGeometry(7, 21, 124, 22);
    AdrockComboBox1->setToolTip("Zoom");
    AdrockComboBox1->setEditable(false);
    // The order must match kZooms, because buildTranslations renames the entries by index. Filling
    // an empty combo selects entry 0; the change handler is bound further down, so it does not run
    // at this point, while the translation table is still empty.
    AdrockComboBox1->addItems({"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%",
                               "100%", "150%"});

    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName("ppViewer1");
    QPalette viewerPalette = ppViewer1->palette();
    viewerPalette.setColor(QPalette::Dark, QColor(160, 160, 160));
    ppViewer1->setPalette(viewerPalette);
    ppViewer1->setDeadSpace(30);
    // Matches entry 0 of the zoom list, the one that FormShow selects.
    ppViewer1->setZoomSetting(report::ZoomSetting::PageWidth);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(15);
    L_Status = new QLabel("...", Panel1);
    L_Status->setObjectName("L_Status");
    QFont statusFont = ui::screenFont();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    L_Status->move(11, 2);
    L_Status->setMinimumWidth(600);

    layout->addWidget(ToolBar1);
    // The stretch factor gives the viewer all the height left between the two bars, which are
    // fixed at 55 and 15 pixels.
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->setFont(font());  // a menu is a window of its own: it inherits nothing
    auto item = [this](const QString& name, const QString& caption, const QKeySequence& shortcut) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(shortcut);
        addAction(a);  // the shortcuts act anywhere in the window
        return a;
    };
    Imprime1 = item("Imprime1", "Imprime", QKeySequence("Ctrl+P"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName("N1");
    Irparapgina1 = item("Irparapgina1", "Ir para página ...", QKeySequence("Ctrl+G"));
    Zoom1 = item("Zoom1", "Zoom", QKeySequence("Ctrl+Z"));
    N3 = PopupMenu1->addSeparator();
    N3->setObjectName("N3");
    // Escape closes the window through this shortcut: keyPressEvent bypasses QDialog's own
    // handling of the key.
    Sair1 = item("Sair1", "Sair", QKeySequence(Qt::Key_Escape));

    // Bindings.
    ui::on(B_Imprime, &QAbstractButton::clicked, [this] { B_ImprimeClick(B_Imprime); });
    ui::on(B_Sair, &QAbstractButton::clicked, [this] { B_SairClick(B_Sair); });
    ui::on(SpeedButton3, &QAbstractButton::clicked, [this] { SpeedButton3Click(SpeedButton3); });
    ui::on(SpeedButton4, &QAbstractButton::clicked, [this] { SpeedButton4Click(SpeedButton4); });
    ui::on(SpeedButton5, &QAbstractButton::clicked, [this] { SpeedButton5Click(SpeedButton5); });
    ui::on(SpeedButton6, &QAbstractButton::clicked, [this] { SpeedButton6Click(SpeedButton6); });
    ui::on(NumEdit1, &TNumEdit::entered, [this] { NumEdit1Enter(NumEdit1); });
    ui::on(NumEdit1, &TNumEdit::exited, [this] { NumEdit1Exit(NumEdit1); });
    NumEdit1->setOnKeyDown([this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(sender, key, shift);
    });
    // Both filters arrive in eventFilter, which tells them apart by the watched object. The page
    // is watched through the viewport, since that is the widget that receives the mouse presses.
    NumEdit1->installEventFilter(this);
    ppViewer1->viewport()->installEventFilter(this);
    ui::on(ppViewer1, &report::Viewer::pageChanged, [this] { ppViewer1PageChange(ppViewer1); });
    ui::on(ppViewer1, &report::Viewer::statusChanged, [this] { ppViewer1StatusChange(ppViewer1); });
    ui::on(AdrockComboBox1, &QComboBox::currentIndexChanged, [this] { AdrockComboBox1Change(AdrockComboBox1); });
    ui::on(Imprime1, &QAction::triggered, [this] { Imprime1Click(Imprime1); });
    ui::on(Irparapgina1, &QAction::triggered, [this] { Irparapgina1Click(Irparapgina1); });
    ui::on(Zoom1, &QAction::triggered, [this] { Zoom1Click(Zoom1); });
    ui::on(Sair1, &QAction::triggered, [this] { Sair1Click(Sair1); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(mapToGlobal(pos)); });

    // Must come after all controls and menu entries have been created: the setters stored in the
    // table capture their pointers by value, so a pointer not yet set would be stored as it
    // stands.
    buildTranslations();
    if (DataModule_Library) DataModule_Library->siLangDispatcher_Main.attach(&siLang_F_Preview);
}

// The zoom choices in table order, by key; AdrockComboBox1Change compares
// the combo's text with their texts in the language shown.
namespace {

// The position in this table is also the index in AdrockComboBox1. The percentage counts only for
// ZoomSetting::Percentage; the 0 of the first two entries is never passed to the viewer.
const struct {
    const char* key;
    report::ZoomSetting setting;
    int percentage;
} kZooms[] = {{"Zoom.Largura", report::ZoomSetting::PageWidth, 0},
              {"Zoom.Inteira", report::ZoomSetting::WholePage, 0},
              {"Zoom.Normal", report::ZoomSetting::Percentage, 100},
              {"Zoom.10", report::ZoomSetting::Percentage, 10},
              {"Zoom.25", report::ZoomSetting::Percentage, 25},
              {"Zoom.50", report::ZoomSetting::Percentage, 50},
              {"Zoom.75", report::ZoomSetting::Percentage, 75},
              {"Zoom.100", report::ZoomSetting::Percentage, 100},
              {"Zoom.150", report::ZoomSetting::Percentage, 150}};

}  // namespace

// Each entry holds a key, the Portuguese, Spanish and English texts and, where a control shows the
// text, a setter for it. PaginaInvalida has no setter, as NumEdit1Exit looks it up when needed.
void TF_Preview::buildTranslations() {
    ui::TranslationTable& t = siLang_F_Preview;
    const auto text = [](auto* w) { return [w](const QString& s) { w->setText(s); }; };
    const auto tip = [](QWidget* w) { return [w](const QString& s) { w->setToolTip(s); }; };
    t.add("Caption", "Visualização", "Vista previa", "Preview", [this](const QString& s) { setWindowTitle(s); });
    t.add("B_Sair.Caption", "&Sair", "&Salir", "E&xit", text(B_Sair));
    t.add("B_Sair.Hint", "Fechar a janela", "Cierre la ventana", "Close the window", tip(B_Sair));
    t.add("B_Imprime.Caption", "&Imprime", "&Imprime", "&Print", text(B_Imprime));
    t.add("B_Imprime.Hint", "Imprimir o relatório", "Imprimir el informe", "Print the report", tip(B_Imprime));
    t.add("Label2.Caption", "Paginação", "Paginación", "Pages", text(Label2));
    t.add("SpeedButton3.Hint", "Primeira página", "Primera página", "First page", tip(SpeedButton3));
    t.add("SpeedButton4.Hint", "Página anterior", "Página anterior", "Previous page", tip(SpeedButton4));
    t.add("SpeedButton5.Hint", "Próxima página", "Página siguiente", "Next page", tip(SpeedButton5));
    t.add("SpeedButton6.Hint", "Última página", "Última página", "Last page", tip(SpeedButton6));
    t.add("NumEdit1.Hint", "Ir para a página ...", "Ir a la página ...", "Go to page ...", tip(NumEdit1));
    t.add("Imprime1.Caption", "Imprime", "Imprimir", "Print", text(Imprime1));
    t.add("Irparapgina1.Caption", "Ir para página ...", "Ir a la página ...", "Go to page ...", text(Irparapgina1));
    t.add("Sair1.Caption", "Sair", "Salir", "Exit", text(Sair1));
    t.add("PaginaInvalida", "'%1' não é um valor inteiro válido", "'%1' no es un valor entero válido",
          "'%1' is not a valid whole number");
    const char* zooms[][3] = {{"Largura da Página", "Ancho de página", "Page width"},
                              {"Página Inteira", "Página completa", "Whole page"},
                              {"Tamanho Normal", "Tamaño normal", "Normal size"}};
    for (int i = 0; i < int(std::size(kZooms)); ++i) {
        const bool named = i < int(std::size(zooms));
        // Skips the five characters of "Zoom." and adds the sign, so the key "Zoom.75" gives
        // "75%". The first three entries take their words from `zooms` instead; a new named entry
        // therefore has to stand ahead of the percentages in both tables.
        const QString percent = QString::fromUtf8(kZooms[i].key).mid(5) + '%';
        const auto word = [&](int language) { return named ? QString::fromUtf8(zooms[i][language]) : percent; };
        t.add(kZooms[i].key, word(0), word(1), word(2), [this, i](const QString& s) {
            // With the signals blocked, a change of language only renames the entries:
            // AdrockComboBox1Change does not run, so zoom and focus stay as they are.
            const QSignalBlocker quiet(AdrockComboBox1);
            AdrockComboBox1->setItemText(i, s);
        });
    }
}

TF_Preview::~TF_Preview() {
    // Clears the global only if it points to this window, so destroying one preview does not lose
    // the pointer to another.
    if (F_Preview == this) F_Preview = nullptr;
}

void TF_Preview::Execute(report::Report* Report) {
    // The viewer needs its report before exec(), because showing the window already leads to
    // NumEdit1Enter, which generates the pages. exec() blocks until the window closes, and the
    // report must stay alive for that time.
    ppViewer1->setReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Going on would clear Executed and generate the whole report again.
    if (event->spontaneous()) return;
    // Stands ahead of the focus change because FormShow clears Executed, the flag that decides
    // whether entering the page field generates the pages.
    ui::dispatch([this] { FormShow(this); });
    NumEdit1->setFocus(Qt::OtherFocusReason);
    m_pageFieldPending = true;
}

// The page keys work as soon as the window opens: whatever the window
// system did on the way (maximising, activating), the page field has the
// focus when the window first becomes the active one.
void TF_Preview::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Acts once for each opening. Later activations leave the focus where the user put it, for
    // example in the zoom list after a switch to another program and back.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_pageFieldPending) return;
    m_pageFieldPending = false;
    if (focusWidget() != NumEdit1) NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Esc and Enter act only through the context menu and the page field.
void TF_Preview::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

// The context menu's shortcuts win over the page field's own (Ctrl+Z is its
// undo). A click on the page gives the page field the focus, so that its
// keys move the page.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    // The press is not consumed: it goes on to the base class below, so the viewer still receives
    // the click.
    if (watched == ppViewer1->viewport() && event->type() == QEvent::MouseButtonPress)
        NumEdit1->setFocus(Qt::OtherFocusReason);
    // Qt sends ShortcutOverride to the focused widget before it tries the shortcuts, and a widget
    // that accepts it gets the key as plain input. Ignoring the event and returning true keeps the
    // page field from accepting it, so the menu action fires.
    if (watched == NumEdit1 && event->type() == QEvent::ShortcutOverride) {
        // Holds the key together with its modifiers, so only the exact combination matches:
        // Ctrl+Shift+Z is not taken for Ctrl+Z.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* a : {Imprime1, Irparapgina1, Zoom1, Sair1})
            if (a->shortcut() == pressed) {
                event->ignore();
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::FormShow(QObject*) {
    // Makes the next entry into the page field generate the report again, so each opening of a
    // reused window builds its own pages.
    Executed = false;
    // Without the blocker, going back to entry 0 would run AdrockComboBox1Change, which sets the
    // zoom and moves the focus.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

// Returning to the field from the zoom list or a click on the page brings the focus here again,
// and Executed keeps the report from being rebuilt each time. It is set only after printToDevices
// has returned, so if that raises, the next entry tries again.
void TF_Preview::NumEdit1Enter(QObject*) {
    if (Executed) return;
    ui::BusyCursor busy;
    ppViewer1->printToDevices();
    Executed = true;
}

// Runs when the focus leaves the field and, through NumEdit1KeyDown, on Enter. The value goes
// through its text form, so one that parseInt rejects raises the error before the viewer has
// moved.
void TF_Preview::NumEdit1Exit(QObject*) {
    const QString text = ui::formatNumber(NumEdit1->Value());
    const std::optional<int> page = ui::parseInt(text);
    if (!page) throw ui::Error(siLang_F_Preview.text("PaginaInvalida").arg(text));
    // The viewer decides where it ends up: if 50 is typed and it stops at page 12, the field
    // changes to 12. While it reports no page above 0, the number typed stays.
    ppViewer1->gotoPage(*page);
    // A page beyond the report shows its first or last page: the field says
    // which, never a page that is not shown.
    if (ppViewer1->absolutePageNo() > 0 && NumEdit1->Value() != ppViewer1->absolutePageNo())
        NumEdit1->setValue(ppViewer1->absolutePageNo());
}

// Lets the viewer be scrolled and paged while the focus stays in the page field. Target positions
// are passed on without clamping: Page Up from position 30 with an increment of 8 asks for 30 - 80
// = -50.
void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
    report::ScrollBar vertical = ppViewer1->verticalBar();
    report::ScrollBar horizontal = ppViewer1->horizontalBar();
    // The lowest scroll position: a range of 1000 with 600 visible gives 400. It is a function and
    // not a stored number because a page turn can change the range, and Page Up needs the value of
    // the page it has just turned to.
    const auto bottom = [this] { return ppViewer1->verticalBar().range() - ppViewer1->visibleHeight(); };
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter goes to the page without moving the focus, so the paging keys keep working
        // afterwards.
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        // At the top edge the key turns to the page before and continues from its bottom, so
        // reading upwards is continuous. Page Down mirrors this, going from the bottom to the top
        // of the next page.
        if (vertical.position() == 0) {
            ppViewer1->priorPage();
            vertical.setPosition(bottom());
        } else {
            // Ten line steps, as in Page Down: with an increment of 8, position 200 becomes 120.
            vertical.setPosition(vertical.position() - 10 * vertical.increment());
        }
        break;
    case Qt::Key_PageDown:
        if (vertical.position() == bottom()) {
            ppViewer1->nextPage();
            vertical.setPosition(0);
        } else {
            vertical.setPosition(vertical.position() + 10 * vertical.increment());
        }
        break;
    case Qt::Key_Home:
        // Only plain Ctrl changes the page. Home with any other modifiers, Ctrl+Shift included,
        // goes to the top of the current page; End follows the same rule.
        if (exactlyCtrl(Shift))
            ppViewer1->firstPage();
        else
            vertical.setPosition(0);
        break;
    case Qt::Key_End:
        if (exactlyCtrl(Shift))
            ppViewer1->lastPage();
        else
            vertical.setPosition(bottom());
        break;
    case Qt::Key_Up:
        vertical.setPosition(vertical.position() - vertical.increment());
        break;
    case Qt::Key_Down:
        vertical.setPosition(vertical.position() + vertical.increment());
        break;
    case Qt::Key_Left:
        horizontal.setPosition(horizontal.position() - horizontal.increment());
        break;
    case Qt::Key_Right:
        horizontal.setPosition(horizontal.position() + horizontal.increment());
        break;
    default:
        break;
    }
}

// Keeps the number right however the page was turned, by button, key or typing. Setting the value
// does not itself call gotoPage; only NumEdit1Exit does that.
void TF_Preview::ppViewer1PageChange(QObject*) { NumEdit1->setValue(ppViewer1->absolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(QObject*) { L_Status->setText(ppViewer1->status()); }

// Finds the setting by the text shown, so the entries and the table must be in the same language.
// "75%" matches the key Zoom.75 and calls setZoomPercentage(75); a text without a match leaves the
// zoom alone.
void TF_Preview::AdrockComboBox1Change(QObject*) {
    const QString text = AdrockComboBox1->currentText();
    for (const auto& z : kZooms) {
        if (text != siLang_F_Preview.text(z.key)) continue;
        if (z.setting == report::ZoomSetting::Percentage)
            ppViewer1->setZoomPercentage(z.percentage);
        else
            ppViewer1->setZoomSetting(z.setting);
        break;
    }
    // Gives the focus back to the page field, so the arrow and page keys move the report again
    // instead of changing the zoom entry.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::SpeedButton3Click(QObject*) { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ppViewer1->lastPage(); }

void TF_Preview::B_ImprimeClick(QObject*) { ppViewer1->print(); }
void TF_Preview::B_SairClick(QObject*) { close(); }
// Goes through the button rather than the viewer, so menu and tool bar share one path and a
// disabled button also stops the menu entry. Sair1Click does the same with B_Sair.
void TF_Preview::Imprime1Click(QObject*) { B_Imprime->click(); }
// Only moves the focus; the page changes when Enter is pressed or the field is left.
void TF_Preview::Irparapgina1Click(QObject*) { NumEdit1->setFocus(Qt::OtherFocusReason); }
void TF_Preview::Zoom1Click(QObject*) { AdrockComboBox1->setFocus(Qt::OtherFocusReason); }
void TF_Preview::Sair1Click(QObject*) { B_Sair->click(); }
