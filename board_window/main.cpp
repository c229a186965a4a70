#include "board_app.h"

int main(int argc, char** argv) {
    CBoardApp app(argc, argv);
    app.initInstance();
    return 0;
}
