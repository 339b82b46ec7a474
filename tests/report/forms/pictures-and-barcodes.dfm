object frmPictures: TfrmPictures
  Left = 200
  Top = 120
  Width = 860
  Height = 640
  Caption = 'Pictures and barcodes'
  OldCreateOrder = False
  PixelsPerInch = 96
  object Table1: TTable
    TableName = 'EMPLOYEE.DB'
    IndexName = 'ByName'
    Active = True
  end
  object QuickRep1: TQuickRep
    Left = 16
    Top = 16
    Width = 794
    Height = 1123
    DataSet = Table1
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Arial'
    Font.Style = []
    Options = [FirstPageHeader, LastPageFooter]
    Page.Values = (
      100
      2970
      100
      2100
      100
      100
      0)
    ReportTitle = 'Pictures and barcodes'
    object PageHeader: TQRBand
      Left = 38
      Top = 38
      Width = 718
      Height = 64
      BandType = rbPageHeader
      object Logo: TQRImage
        Left = 0
        Top = 0
        Width = 150
        Height = 60
        Stretch = True
        Picture = {
        3C73766720786D6C6E733D22687474703A2F2F7777772E77332E6F72672F3230
        30302F737667222077696474683D2231323022206865696768743D2234382220
        76696577426F783D2230203020313230203438223E3C7265637420783D223122
        20793D2231222077696474683D2231313822206865696768743D223436222072
        783D2236222066696C6C3D2223306233643931222F3E3C706F6C79676F6E2070
        6F696E74733D2232302C34302034342C382034342C3430222066696C6C3D2223
        666666666666222F3E3C706F6C79676F6E20706F696E74733D2234382C343020
        34382C31342036362C3430222066696C6C3D2223663261393030222F3E3C7265
        637420783D2237342220793D223132222077696474683D223336222068656967
        68743D2236222066696C6C3D2223666666666666222F3E3C7265637420783D22
        37342220793D223232222077696474683D22323822206865696768743D223622
        2066696C6C3D2223666666666666222F3E3C7265637420783D2237342220793D
        223332222077696474683D22333622206865696768743D2236222066696C6C3D
        2223666666666666222F3E3C2F7376673E}
      end
      object Title: TQRLabel
        Left = 170
        Top = 18
        Width = 300
        Height = 24
        Caption = 'Employee badges'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clNavy
        Font.Height = -19
        Font.Name = 'Arial'
        Font.Style = [fsBold]
        ParentFont = False
      end
      object PageNo: TQRSysData
        Left = 518
        Top = 22
        Width = 200
        Height = 17
        Alignment = taRightJustify
        Data = qrsPageNumber
        Text = 'Page '
      end
    end
    object Detail: TQRBand
      Left = 38
      Top = 102
      Width = 718
      Height = 90
      BandType = rbDetail
      Frame.DrawBottom = True
      object Name: TQRExpr
        Left = 0
        Top = 8
        Width = 220
        Height = 17
        Expression = 'LastName + '#39', '#39' + FirstName'
      end
      object Ext: TQRExpr
        Left = 0
        Top = 30
        Width = 220
        Height = 17
        Expression = #39'Extension '#39' + PhoneExt'
      end
      object EmpCode: TQRBarcode
        Left = 240
        Top = 8
        Width = 260
        Height = 70
        Expression = #39'EMP-'#39' + STR(EmpNo)'
      end
    end
    object Summary: TQRBand
      Left = 38
      Top = 192
      Width = 718
      Height = 110
      BandType = rbSummary
      object SummaryText: TQRLabel
        Left = 0
        Top = 8
        Width = 300
        Height = 17
        Caption = 'The list as a QR code and as a Data Matrix:'
      end
      object ListCode: TQRBarcode
        Left = 400
        Top = 4
        Width = 100
        Height = 100
        BarcodeType = bcQRCode
        Expression = #39'Employee badges: '#39' + STR(COUNT) + '#39' employees'#39
      end
      object ListMatrix: TQRBarcode
        Left = 520
        Top = 4
        Width = 100
        Height = 100
        BarcodeType = bcDataMatrix
        Expression = #39'Vela '#39' + STR(SUM(EmpNo))'
      end
    end
  end
end
