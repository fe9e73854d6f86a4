// The trial balance screen.
#pragma once

#include <QDialog>

class TF_RelBalancete : public QDialog {
    Q_OBJECT
public:
    explicit TF_RelBalancete(QWidget* owner = nullptr);
};

extern TF_RelBalancete* F_RelBalancete;
