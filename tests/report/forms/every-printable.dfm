object frmEvery: TfrmEvery
  Left = 200
  Top = 120
  Width = 860
  Height = 640
  Caption = 'Every printable'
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
    ReportTitle = 'Every printable'
    object PageHeader: TQRBand
      Left = 38
      Top = 38
      Width = 718
      Height = 60
      BandType = rbPageHeader
      Size.Values = (
        158.75
        1899.70833333333)
      object QRLabel1: TQRLabel
        Left = 0
        Top = 2
        Width = 220
        Height = 24
        Frame.DrawBottom = True
        Size.Values = (
          63.5
          0
          5.29166666666667
          582.083333333333)
        Caption = 'Employees by name'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clNavy
        Font.Height = -19
        Font.Name = 'Arial'
        Font.Style = [fsBold]
        ParentFont = False
        OnPrint = QRLabel1Print
      end
      object QRSysData1: TQRSysData
        Left = 518
        Top = 4
        Width = 200
        Height = 17
        Alignment = taRightJustify
        Data = qrsPageNumber
        Text = 'Page '
      end
      object QRLabel2: TQRLabel
        Left = 0
        Top = 34
        Width = 50
        Height = 17
        Alignment = taRightJustify
        Caption = 'No.'
      end
      object QRLabel3: TQRLabel
        Left = 60
        Top = 34
        Width = 120
        Height = 17
        Caption = 'Last name'
      end
      object QRLabel4: TQRLabel
        Left = 190
        Top = 34
        Width = 200
        Height = 17
        Caption = 'Expression'
      end
      object QRLabel5: TQRLabel
        Left = 400
        Top = 34
        Width = 100
        Height = 17
        Alignment = taRightJustify
        Caption = 'Salary'
      end
      object QRShape1: TQRShape
        Left = 0
        Top = 52
        Width = 718
        Height = 8
        Pen.Width = 2
        Shape = qrsHorLine
      end
    end
    object Detail: TQRBand
      Left = 38
      Top = 98
      Width = 718
      Height = 25
      BandType = rbDetail
      object QRDBText1: TQRDBText
        Left = 0
        Top = 4
        Width = 50
        Height = 17
        Alignment = taRightJustify
        DataSet = Table1
        DataField = 'EmpNo'
      end
      object QRDBText2: TQRDBText
        Left = 60
        Top = 4
        Width = 120
        Height = 17
        DataSet = Table1
        DataField = 'LastName'
      end
      object QRExpr1: TQRExpr
        Left = 190
        Top = 4
        Width = 200
        Height = 17
        Expression = 'UPPER(LastName) + '#39', '#39' + FirstName'
      end
      object QRDBText3: TQRDBText
        Left = 400
        Top = 2
        Width = 100
        Height = 21
        Alignment = taRightJustify
        Color = clYellow
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        DataSet = Table1
        DataField = 'Salary'
        Mask = '#,##0.00'
      end
      object QRShape2: TQRShape
        Left = 512
        Top = 4
        Width = 17
        Height = 17
        Brush.Color = clAqua
        Shape = qrsCircle
      end
      object QRExpr2: TQRExpr
        Left = 540
        Top = 4
        Width = 80
        Height = 17
        Expression = 'IF(Salary > 60000, '#39'high'#39', '#39'low'#39')'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clRed
        Font.Height = -13
        Font.Name = 'Arial'
        Font.Style = [fsItalic]
        ParentFont = False
      end
      object QRSysData2: TQRSysData
        Left = 630
        Top = 4
        Width = 88
        Height = 17
        Alignment = taRightJustify
        Data = qrsDetailNo
        Text = '#'
      end
    end
  end
end
