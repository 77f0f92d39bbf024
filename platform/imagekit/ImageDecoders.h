#pragma once
// The format decoders of the image kit. Each reads the whole file named by its
// UTF-8 path into top-down RGB pixels and returns false on any failure; none
// raises or prints.
#include <string>

#include "platform/imagekit/VtnImage.h"

bool VtnDecodeJpeg(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodePng(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodeTiff(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodeGif(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodeBmp(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodePnm(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodeJpeg2000(const std::string& path, VtnImage::Pixels& out);
bool VtnDecodeMng(const std::string& path, VtnImage::Pixels& out);
