if(DORIX_SANITIZE)
  add_compile_options(-fsanitize=${DORIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${DORIX_SANITIZE})
endif()
