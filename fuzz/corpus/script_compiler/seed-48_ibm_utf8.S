「A髙B﨑C纊DⅰE」

