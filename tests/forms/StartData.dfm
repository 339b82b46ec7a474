object FStartData: TFStartData
  Left = 120
  Top = 120
  Width = 300
  Height = 200
  Caption = 'Data'
  PixelsPerInch = 96
  object Table1: TTable
    TableName = 'VELA_STARTUP.DB'
    Active = True
  end
end
