// The commands of dorvant-host, one line each:
//   DORVANT_HOST_COMMAND(function, "name", "arguments", "summary")
// where function is defined in commands/<name>.cpp with the signature of Command::run.
DORVANT_HOST_COMMAND(RunDescribe, "describe", "",
                     "list what the plug-in declares to the host and its host parameters")
DORVANT_HOST_COMMAND(RunRender, "render",
                     "[IN OUT] [--set NAME=VALUE]... [--sidechain KEY] [--load-state FILE] "
                     "[--save-state FILE] [--block-size N]",
                     "process an audio file (with no IN and OUT: the built-in demo)")
DORVANT_HOST_COMMAND(RunSnapshot, "snapshot",
                     "OUT.png [--scale S] [--set NAME=VALUE]... [--load-state FILE] [--input IN]",
                     "draw the editor off-screen into a PNG image (after rendering IN, when given)")
DORVANT_HOST_COMMAND(RunEdit, "edit", "[IN] [--save-state FILE]",
                     "open the editor in a window while IN (or the demo) loops through the plug-in")
