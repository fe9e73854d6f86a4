#include "balancete/U_RelBalancete.h"

TF_RelBalancete* F_RelBalancete = nullptr;

TF_RelBalancete::TF_RelBalancete(QWidget* owner) : QDialog(owner) {
    setObjectName("F_RelBalancete");
    setWindowTitle("Balancete");
    resize(508, 541);
}
