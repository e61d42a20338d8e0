/*
 * Program entry: passes the arguments to CVelmoraApp::Run and returns its status.
 */
#include "app/startup/CVelmoraApp.h"

int main(int argc, char** argv) {
    return velmora::CVelmoraApp().Run(argc, argv);
}
