#include "balancete/U_RelBalancete.h"

TF_RelBalancete* F_RelBalancete = nullptr;

TF_RelBalancete::TF_RelBalancete(QWidget* owner) : TF_Print_Form5(owner, DerivedDesign{}) {
    setObjectName("F_RelBalancete");
    setWindowTitle("Balancete");
    setFixedSize(508, 541);
    FormCreate(this);
}
