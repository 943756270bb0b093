# Where scripts/setup keeps the ONNX runtime (a cache outside the checkout): its library is
# <dir>/lib/libonnxruntime.so and the JavaScript binding the tests compare against is under
# <dir>/node_modules.
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_xq_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(_xq_cache "$ENV{HOME}/.cache")
endif()
set(XQ_ONNXRUNTIME_DIR "${_xq_cache}/veltrane/onnxruntime" CACHE PATH "The ONNX runtime that scripts/setup installed")
set(XQ_ONNXRUNTIME_LIBRARY "${XQ_ONNXRUNTIME_DIR}/lib/libonnxruntime.so")
