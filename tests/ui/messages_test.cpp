#include <gtest/gtest.h>
#include <ui/messages.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

// A box is as wide as its caption needs in a title bar, also when its text
// and buttons are short; a long text still widens it.
TEST(MessageBox, IsWideEnoughForItsCaption) {
    const struct {
        QString caption, text;
    } cases[] = {
        {".:: Processo Concluído ::.", "Exportação concluída! \\r\\nDeseja visualizar a planilha?"},
        {"Aviso", "Ok"},
        {"Aviso", QString("Uma mensagem bem mais longa do que o título da caixa, ") + "que a alarga."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            width = box->width();
            box->buttons().constFirst()->click();
        });
        ui::messageBox(c.text, c.caption, ui::Icon::Question, {ui::Button::Yes, ui::Button::No});
        EXPECT_GE(width, ui::captionWidth(c.caption));
        EXPECT_GT(ui::captionWidth(c.caption), QFontMetrics(QApplication::font()).horizontalAdvance(c.caption));
    }
}

}  // namespace
