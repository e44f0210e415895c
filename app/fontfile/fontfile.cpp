// Placeholder translation unit so the reader library exists before its first format lands.
namespace fontfile_detail {
int fontfileLibraryVersion() { return 1; }
}
