#pragma once
// The heat-map picture module: `quenta-cli analyze --png` loads it at run time, so that the CLI
// itself links no Qt Gui. Its interface is one plain C function; the request carries its version
// and size, and the module refuses one it was not built for rather than read a different layout.
#include <stddef.h>
#include <stdint.h>

// The module's file, and the name of its entry point.
#define QUENTA_HEATMAP_PNG_MODULE "libquenta_heatmap_png.so"
#define QUENTA_HEATMAP_PNG_ENTRY "QuentaRenderHeatMapPng"

#define QUENTA_HEATMAP_REQUEST_VERSION 1u
#define QUENTA_HEATMAP_GATES 16

typedef struct QuentaHeatMapRequest {
    uint32_t version;  // QUENTA_HEATMAP_REQUEST_VERSION
    uint32_t size;     // sizeof(QuentaHeatMapRequest)
    const char* capturePath;
    const char* imagePath;  // replaced whole, or left as it was on failure
    int32_t sliceLength;    // frames from the start of the capture
    int32_t width;          // picture size in pixels
    int32_t height;
    double framesPerSecond;
    double rangeResolution;                   // metres per gate
    double triggerDb[QUENTA_HEATMAP_GATES];  // each gate's target threshold
} QuentaHeatMapRequest;

// Draws the motion dB of the first sliceLength frames of the capture as a heat map into a PNG.
// 0 on success; otherwise nonzero with one line saying why in error (cut to errorSize, always
// terminated when errorSize > 0).
typedef int (*QuentaRenderHeatMapPngFunction)(const QuentaHeatMapRequest* request, char* error, size_t errorSize);

#ifdef __cplusplus
extern "C"
#endif
    __attribute__((visibility("default"))) int
    QuentaRenderHeatMapPng(const QuentaHeatMapRequest* request, char* error, size_t errorSize);
