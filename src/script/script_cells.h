#pragma once
// The engine state cells: numbers of the S cells (SysVar) and G cells (VarG) that the engine
// uses as its own state words. Index with SysVar[S_...] and VarG[G_...].

enum SysVarCell : int {
  S_SaveLockLevel = 0,
  S_PlayState = 1,
  S_VoiceDuckLevel = 2,
  S_ForceEffects = 3,
  S_ScriptMouseButtons = 5,
  S_CustomNamesFlag = 6,
  S_NewGameMark = 7,
  S_ScriptSkipFlag = 8,
  S_SingleStep = 10,
  S_TransitionSpeed = 11,
  S_EffectWaitPolicy = 12,
  S_TextWindowShown = 14,
  S_ColourToneFilter = 15,
  S_RefreshRateVar = 16,
  S_BgmPlayOnce = 17,
  S_OverlayLayer = 18,
  S_TransitionCutFlag = 19,
  S_ForcedAutoWait = 20,
  S_ChoiceBlink = 22,
  S_GlyphEffectDefault = 23,
  S_NoSaveFiles = 24,
  S_NegativeFilter = 26,
  S_MovieNoSkip = 28,
  S_ScriptRunOnCount = 29,
  S_TextColours = 30,  // S30..S37
  S_MovieFps = 39,
  S_ClearNameAtPageEnd = 40,
  S_SpriteArrangement = 50,
  S_BringCount = 52,
  S_SpriteLayoutY = 55,  // S55..S69
  S_SpriteLayoutX = 70,  // S70..S84
  S_SpriteShownMarks = 90,  // S90..S94
  S_SpriteFadeAlpha = 95,  // S95..S99
  S_SpriteSlideX = 100,  // S100..S104
  S_SpriteSlideY = 105,  // S105..S109
  S_BgZoomState = 150,  // S150..S161
  S_BgZoomSteps = 152,
  S_SpriteDefaultAlpha = 170,  // S170..S174
  S_ClickWaitMarkPos = 182,  // S182, S183
  S_TextWindowGeometry = 184,  // S184..S195
  S_TextCursorColumn = 196,
  S_TextCursorLine = 197,
  S_WindowRecordValue = 199,
  S_LayerObject = 200,  // S200..S455, 32 objects of 8 cells
  S_SpriteVariantSelect = 700,  // S700..S799
  S_CallDepth = 800,
  S_BlockDepthCopy = 801,
  S_LastInstructionOffset = 802,
  S_TextWindowStyle = 803,
  S_NamePlateStateCopy = 804,
  S_GameModeCopy = 805,
  S_WaitStateCopy = 806,
  S_SpriteCountCopy = 807,
  S_CurrentBgmNumber = 808,
  S_LineAlreadyRead = 809,
  S_CallStackReserved = 810,  // S810..S819
  S_CallReturnOffsetsCopy = 820,  // S820..S829
  S_CallBlockDepthsCopy = 830,  // S830..S839
  S_BlockBreakTargetsCopy = 840,  // S840..S849
  S_SourceLine = 850,
  S_LastBgmRequest = 851,
  S_SubScriptActive = 852,
};

constexpr int kLayerObjectCount = 32;
constexpr int kLayerObjectCells = 8;

enum VarGCell : int {
  G_CharacterVoiceVolume = 10,  // G10..G41
  G_VoiceSpeed = 43,
  G_HVoiceSpeed = 44,
  G_VoiceFilterOff = 45,
  G_WindowTint = 46,  // G46..G48 blue, green, red
  G_WindowTintOn = 49,
  G_MovieType = 52,
  G_AllSoundOff = 53,
  G_ReadTextColourOn = 54,
  G_KeepSkipAfterChoice = 55,
  G_WheelOpensBacklog = 56,
  G_SoundInBackground = 57,
  G_TextSpeedSetting = 58,
  G_DropFolder1Voices = 59,
  G_MouseToChoices = 60,
  G_InstantText = 61,
  G_FastEffects = 62,
  G_VoiceContinues = 63,
  G_LowMemory = 64,
  G_SkipPolicy = 65,
  G_RightClickAction = 66,
  G_WindowAlpha = 67,
  G_AutoSpeed = 69,
  G_CharacterVoiceOff = 70,
  G_SlotVolume = 71,  // G71..G80
  G_SlotMuteBits = 81,
  G_FontChoice = 86,  // G86..G89
  G_TypeVolume = 90,  // G90..G94
  G_CategoryOff = 95,  // G95..G98
};
