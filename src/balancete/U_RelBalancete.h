// The trial balance screen.
#pragma once

#include "output/C_Print_Form5.h"

class TF_RelBalancete : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RelBalancete(QWidget* owner = nullptr);
};

extern TF_RelBalancete* F_RelBalancete;
